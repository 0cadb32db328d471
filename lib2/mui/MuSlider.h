/*
 * Declares an abstract slider element whose value and range are left to a back-end class, which
 * create obtains through the factory pointer.
 */
#ifndef LIB2_MUI_MUSLIDER_H
#define LIB2_MUI_MUSLIDER_H

#include "lib2/mui/MuContainer.h"

namespace mui {

  class MuSlider : public MuElement {
  public:
    MuSlider(MuContainer* parent, const char* name, int type)
      : MuElement(parent, name, nullptr), type(type) {}

    static MuSlider* create(MuContainer* parent, const char* name, int type = 0);

    virtual void setValue(int value) = 0;
    virtual int getValue() = 0;
    virtual void setRange(int minimum, int maximum) = 0;
    virtual int getMinimum() = 0;
    virtual int getMaximum() = 0;

    int getType() const { return type; }
    const char* typeName() override { return "slider"; }
    plat::DString dumpState() override;

  protected:
    /* Stored as passed in; this class attaches no meaning to the number. */
    int type;
  };

  typedef MuSlider* (*MuSliderFactory)(MuContainer* parent, const char* name, int type);
  extern MuSliderFactory muSliderFactory;

}

#endif
