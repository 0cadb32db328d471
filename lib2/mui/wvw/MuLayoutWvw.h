/*
 * Declares a layout element made of the container base and one wvw layout of its own, which
 * holder() hands to that base.
 */
#ifndef LIB2_MUI_WVW_MULAYOUTWVW_H
#define LIB2_MUI_WVW_MULAYOUTWVW_H

#include "lib2/mui/MuLayout.h"
#include "lib2/mui/wvw/MuContainerWvw.h"

namespace mui {

  class MuLayoutWvw : public MuContainerWvw<MuLayout> {
  public:
    MuLayoutWvw(MuContainer* parent, const char* name, int type);
    ~MuLayoutWvw() override;

    static MuLayout* create(MuContainer* parent, const char* name, int type);

    void updateLayout() override;

  protected:
    wvw::WLayout* holder() override { return &layout; }

  private:
    wvw::WLayout layout{true};
  };

}

#endif
