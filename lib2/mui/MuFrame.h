#ifndef LIB2_MUI_MUFRAME_H
#define LIB2_MUI_MUFRAME_H

#include "lib2/mui/MuContainer.h"

namespace mui {

  // A single-child container with a border or title of the back-end's.
  class MuFrame : public MuContainerSingle {
  public:
    enum Type { Plain = 0, Titled = 1, Header = 2, Footer = 3, Bordered = 4 };

    // The title goes to the back-end only.
    MuFrame(MuContainer* parent, const char* name, const char* title, int type);

    static MuFrame* create(MuContainer* parent, const char* name, const char* title, int type);

    int getType() const { return type; }
    const char* typeName() override { return "frame"; }
    plat::DString dumpState() override;

  protected:
    int type;
  };

  typedef MuFrame* (*MuFrameFactory)(MuContainer* parent, const char* name, const char* title,
                                     int type);
  extern MuFrameFactory muFrameFactory;

}

#endif
