/*
 * Defines the button model that a toolkit back-end derives from and plugs in through a factory
 * pointer; the base keeps type, flags and font size, while drawing is left to overrides.
 */
#ifndef LIB2_MUI_MUBUTTON_H
#define LIB2_MUI_MUBUTTON_H

#include "lib2/mui/MuContainer.h"

namespace mui {

  class MuButton : public MuElement {
  public:
    // The values index the name table in dumpState: a new one needs an entry there and a wider
    // range check.
    enum Type { Text = 0, Image = 1, Hyperlink = 2 };

    // The flags are the back-end's; the model always adds 16.
    MuButton(MuContainer* parent, const char* name, const char* label, int type, int flags);

    static MuButton* create(MuContainer* parent, const char* name, const char* label, int type = Text,
                            int flags = 0, MuSize imageSize = MuSize());

    virtual void setText(const char* text);
    virtual void setFontSize(int points) { fontSize = points; }
    // Does nothing unless overridden.
    virtual void setImage(const char*, MuSize) {}
    virtual void setImageBorders(MuRect) {}

    int getType() const { return type; }
    int getButtonFlags() const { return buttonFlags; }
    int getFontSize() const { return fontSize; }
    const char* typeName() override { return "button"; }
    plat::DString dumpState() override;

  protected:
    int type;
    int buttonFlags;
    // Stays 0 until setFontSize is called.
    int fontSize = 0;
  };

  typedef MuButton* (*MuButtonFactory)(MuContainer* parent, const char* name, const char* label,
                                       int type, int flags, MuSize imageSize);
  // Must be set before the first MuButton::create, which asserts it.
  extern MuButtonFactory muButtonFactory;

  // True when a and b differ as texts (null differs from "").
  bool textDiffers(const char* a, const char* b);

}

#endif
