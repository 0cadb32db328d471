/*
 * Connects the dialog model to its implementations by storing a static create function in each
 * factory hook. The model's code can then make elements without naming a back-end class.
 */
#include "lib2/mui/tx/MuBackends.h"

#include "lib2/mui/wvw/MuButtonWvw.h"
#include "lib2/mui/wvw/MuCheckWvw.h"
#include "lib2/mui/wvw/MuChoiceWvw.h"
#include "lib2/mui/wvw/MuEditWvw.h"
#include "lib2/mui/wvw/MuFrameWvw.h"
#include "lib2/mui/wvw/MuImageWvw.h"
#include "lib2/mui/wvw/MuLayoutWvw.h"
#include "lib2/mui/wvw/MuListWvw.h"
#include "lib2/mui/wvw/MuPagerWvw.h"
#include "lib2/mui/wvw/MuScrollWvw.h"
#include "lib2/mui/wvw/MuSliderWvw.h"
#include "lib2/mui/wvw/MuStaticWvw.h"
// After the model, whose names Xlib's Success and None macros break.
#include "lib2/mui/tx/MuAutoHiderTx.h"
#include "lib2/mui/tx/MuDialogTx.h"
#include "lib2/mui/tx/MuSuperboxTx.h"

namespace mui {

  // Has to run before elements are made through the hooks. It does nothing but assign, so the
  // order of the lines does not matter and a second call changes nothing. A create function whose
  // parameters no longer fit its hook fails to compile here.
  void installBackends() {
    muAutoHiderFactory = MuAutoHiderTx::create;
    muButtonFactory = MuButtonWvw::create;
    muCheckFactory = MuCheckWvw::create;
    muChoiceFactory = MuChoiceWvw::create;
    muDialogFactory = MuDialogTx::create;
    muEditFactory = MuEditWvw::create;
    muFrameFactory = MuFrameWvw::create;
    muImageFactory = MuImageWvw::create;
    muLayoutFactory = MuLayoutWvw::create;
    muListFactory = MuListWvw::create;
    muPagerFactory = MuPagerWvw::create;
    muScrollFactory = MuScrollWvw::create;
    muSliderFactory = MuSliderWvw::create;
    muStaticFactory = MuStaticWvw::create;
    muSuperboxFactory = MuSuperboxTx::create;
  }

}
