#ifndef LIB2_MUI_MUEDIT_H
#define LIB2_MUI_MUEDIT_H

#include "lib2/mui/MuContainer.h"

namespace mui {

  class MuEdit : public MuElement {
  public:
    enum Type { Text = 0, Password = 1, Multiline = 2 };

    // Decides whether a text the user would produce is acceptable.
    class Filter {
    public:
      virtual ~Filter() {}
      virtual bool accept(MuEdit* edit, const char* text) = 0;
    };

    // Signed decimal integers in a range, without leading zeros; "-" alone
    // while typing a negative number.
    class NumericFilter : public Filter {
    public:
      NumericFilter(int min, int max) : minimum(min), maximum(max) {}
      bool accept(MuEdit* edit, const char* text) override;
      int minimum, maximum;
    };

    MuEdit(MuContainer* parent, const char* name, const char* label, int type)
      : MuElement(parent, name, label), type(type) {}

    static MuEdit* create(MuContainer* parent, const char* name, const char* label, int type = Text);

    virtual void setText(const char* text) = 0;
    virtual plat::String getText() = 0;
    // A negative length selects to the end.
    virtual void setSelection(int start, int length) = 0;
    virtual void getSelection(int* start, int* length) = 0;
    virtual void setFilter(Filter* filter) = 0;
    // The most bytes the field holds; a longer text set or typed is cut.
    virtual void setMaxLength(int) {}
    // An example of what the field takes, shown while it is empty and
    // never part of its text.
    void setPlaceholder(const char* example);

    // The shared filter of the whole int range.
    void setNumericFilter();

    int getType() const { return type; }
    const char* typeName() override { return "edit"; }
    plat::DString dumpState() override;

  protected:
    virtual void placeholderChanged() {}

    int type;
    plat::String placeholder;
  };

  typedef MuEdit* (*MuEditFactory)(MuContainer* parent, const char* name, const char* label, int type);
  extern MuEditFactory muEditFactory;

}

#endif
