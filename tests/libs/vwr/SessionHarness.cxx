#include "tests/libs/vwr/SessionHarness.h"

#include "libs/rfb/ConnClose.h"

namespace vwrtest {

  bool TestModule::translateError(const plat::Exception&, rfb::ConnClose& out) {
    if (translation.empty()) return false;
    out = rfb::ConnClose(translation.c_str(), "Translated", out.reason);
    return true;
  }

  void TestFeature::createModule(vwr::CSession* s) {
    if (failing) throw plat::Exception("module refused");
    TestModule* m = new TestModule(s, getName(), journal);
    addModule(m, true);
    if (setUp) setUp(m);
  }

  bool pumpUntil(io::FdSelectManager& mgr, const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      mgr.wait(20);
    }
    return true;
  }

}
