/*
 * Creates frames through the factory the back-end installs and describes them for state dumps.
 */
#include "lib2/mui/MuFrame.h"

#include "lib1/plat/Exception.h"

namespace mui {

  MuFrameFactory muFrameFactory = nullptr;

  MuFrame::MuFrame(MuContainer* parent, const char* name, const char*, int type_)
    : MuContainerSingle(parent, name), type(type_) {}

  MuFrame* MuFrame::create(MuContainer* parent, const char* name, const char* title, int type) {
    PLAT_ASSERT(muFrameFactory);
    // The parent goes both to the factory and to adopt, like the other elements' create methods.
    return adopt(parent, muFrameFactory(parent, name, title, type));
  }

  plat::DString MuFrame::dumpState() {
    // Indexed by MuFrame::Type, so the order must follow the enum.
    static const char* const names[] = {"Plain", "Titled", "Header", "Footer", "Bordered"};
    plat::DString t(plat::DString::Fmt(), "type %s", (type >= 0 && type <= 4) ? names[type] : "");
    return dumpMargin("Frame", t.str());
  }

}
