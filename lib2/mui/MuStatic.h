#ifndef LIB2_MUI_MUSTATIC_H
#define LIB2_MUI_MUSTATIC_H

#include "lib2/mui/MuContainer.h"

namespace mui {

  class MuLayout;

  // A text (kept as the element's label) or a horizontal rule.
  class MuStatic : public MuElement {
  public:
    enum Type {
      Text = 0, LeftText = 1, CenteredText = 2, RightText = 3, Heading = 4, Detail = 5,
      Selectable = 6, HorizontalLine = 7
    };

    MuStatic(MuContainer* parent, const char* name, const char* text, int type)
      : MuElement(parent, name, text), type(type) {}

    static MuStatic* create(MuContainer* parent, const char* name, const char* text, int type = Text);

    virtual void setText(const char* text, bool bold = false, bool noWrap = false);
    virtual void setTextColour(MuColour colour) = 0;
    virtual void setFontSize(int points) { fontSize = points; }

    int getType() const { return type; }
    bool isBold() const { return bold; }
    bool isNoWrap() const { return noWrap; }
    int getFontSize() const { return fontSize; }
    const char* typeName() override { return "static"; }
    plat::DString dumpState() override;

  protected:
    int type;
    bool bold = false;
    bool noWrap = false;
    int fontSize = 0;
  };

  typedef MuStatic* (*MuStaticFactory)(MuContainer* parent, const char* name, const char* text,
                                       int type);
  extern MuStaticFactory muStaticFactory;

  // A caption beside a value, in a horizontal layout of its own. The
  // elements stay in the tree when this object goes.
  class MuLabelledItem {
  public:
    MuLabelledItem(MuContainer* parent, const char* name, const char* caption, const char* value,
                   int valueType = MuStatic::Text);

    // Widths: negative is a stretch weight, 0 the preferred width.
    void setLabelWidth(int caption, int value);

    MuLayout* getLayout() const { return layout; }
    MuStatic* getCaption() const { return caption; }
    MuStatic* getValue() const { return value; }

  private:
    MuLayout* layout;
    MuStatic* caption;
    MuStatic* value;
  };

}

#endif
