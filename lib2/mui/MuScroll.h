#ifndef LIB2_MUI_MUSCROLL_H
#define LIB2_MUI_MUSCROLL_H

#include "lib2/mui/MuContainer.h"

namespace mui {

  // A single-child container that scrolls its child; the style's meaning
  // is the back-end's.
  class MuScroll : public MuContainerSingle {
  public:
    MuScroll(MuContainer* parent, const char* name, int style);

    static MuScroll* create(MuContainer* parent, const char* name, int style);

    int getStyle() const { return style; }
    const char* typeName() override { return "scroll"; }
    plat::DString dumpState() override;

  protected:
    int style;
  };

  typedef MuScroll* (*MuScrollFactory)(MuContainer* parent, const char* name, int style);
  extern MuScrollFactory muScrollFactory;

}

#endif
