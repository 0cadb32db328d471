#include "tests/lib2/mui/tx/WindowFixture.h"

#include "lib2/mui/MuAutoHider.h"
#include "lib2/mui/MuSuperbox.h"
#include "lib2/mui/tx/MuAutoHiderTx.h"
#include "lib2/mui/tx/MuSuperboxTx.h"
#include "lib2/tx/TXUtil.h"

namespace txwin {

  void installBackends() {
    wvwbe::installBackend();
    mui::muDialogFactory = mui::MuDialogTx::create;
    mui::muSuperboxFactory = mui::MuSuperboxTx::create;
    mui::muAutoHiderFactory = mui::MuAutoHiderTx::create;
  }

  std::vector<long> cardinals(Window w, const char* property) {
    WindowProperty p(w, XInternAtom(toolkitDisplay, property, False), None, false);
    std::vector<long> out;
    if (!p.valid || p.format != 32) return out;
    const long* v = reinterpret_cast<const long*>(p.data);
    out.assign(v, v + p.items);
    return out;
  }

  bool hasProperty(Window w, const char* property) {
    WindowProperty p(w, XInternAtom(toolkitDisplay, property, False), None, false);
    return p.valid && p.items > 0;
  }

}
