#include "libs/gaxVwr/ViewerApp.h"

#include "lib1/loc/Format.h"
#include "lib1/os/AppLoop.h"
#include "lib1/os/ProcessTitle.h"
#include "lib1/os/SystemInfo.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Logger_file.h"
#include "lib2/mui/Mui.h"
#include "lib2/mui/MuiComms.h"
#include "lib2/mui/tx/MuBackends.h"
#include "lib2/mui/wvw/MuiWvw.h"
#include "lib2/qnutil/ProductInfo.h"
#include "lib2/tx/TXMsgBox.h"
#include "lib2/tx/TXWindowIcon.h"
#include "lib2/ui/unix/AppLoop.h"
#include "libs/chat/CChatGui.h"
#include "libs/gaxVwr/Messages.h"
#include "libs/product/Application.h"
#include "libs/vwr/Messages.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace gaxVwr {

  namespace {

    plat::LogWriter vlog("main");

    const bool translationsRegistered =
      (vwr::registerTranslations(), registerTranslations(), true);

    const int signals[] = {SIGINT, SIGTERM, SIGHUP};

    // Registered for the loop's lifetime only: the handler object ends
    // with it.
    class SignalRoute {
    public:
      explicit SignalRoute(SigHandler* handler) : handler(handler) {
        for (int s : signals) os::SignalHandler::instance()->addCallback(s, handler, true);
      }
      ~SignalRoute() {
        for (int s : signals) os::SignalHandler::instance()->addCallback(s, handler, false);
      }
      SignalRoute(const SignalRoute&) = delete;
      SignalRoute& operator=(const SignalRoute&) = delete;
    private:
      SigHandler* handler;
    };

    // The test-automation channel, closed while the loop it serves on is
    // still there.
    class TestChannel {
    public:
      TestChannel() { mui::MuiComms::init(nullptr, -1, -1); }
      ~TestChannel() { mui::MuiComms::destroy(); }
      TestChannel(const TestChannel&) = delete;
      TestChannel& operator=(const TestChannel&) = delete;
    };

  }

  plat::StringParameter displayName("display", plat::TextKey("gaxVwr_param_displayname"), "",
                                    true);

  ViewerApp::ViewerApp()
    : options(plat::Configuration::global()), sessionMgr(&options, this) {}

  void ViewerApp::allSessionsEnded() { os::AppLoop::exit(0); }

  void SigHandler::handleSignal(int signal) {
    const char* name = os::signalName(signal);
    vlog.info("got signal %s", name ? name : "?");
    os::AppLoop::exit(1);
  }

  void initDialogToolkit(const char* name) {
    // The model's metrics and every size it scales follow the display's
    // density; the widget back-end reads them as it is built.
    mui::Mui::setDisplayScale(qnutil::ppmm);
    // Made once, installed as the framework singleton on every call.
    mui::MuiWvw::get();
    if (name) static TXWindowIcon icon(name);
    mui::installBackends();
    // Chat bars are made of the dialog model, whose back-ends are now in.
    chat::CModuleChat::setGuiFactory(chat::CChatGui::create);
  }

  int viewerMain(int argc, char** argv) {
    os::initProcessTitle(argv);
    // From the second on; none at all when even the first is missing.
    char** args = argc > 0 ? argv + 1 : argv;
    // Which words are secret is known only once the options are built, and
    // getting there already reads files (translations, the account
    // database) and makes folders, any of which may keep it waiting: every
    // word shows as dots until then, and stays so when start-up fails first.
    plat::WipedStringList words = os::hideArguments(args);
    bool errorsToLog = false;
    try {
      product::initApplication(argv[0], "zorviewer", "vwr_viewer_app_name_r", nullptr, false,
                               false);
      plat::Configuration::global()->get("ColorCubeSize")->setParam("6", plat::DefaultPriority);

      ViewerApp app;
      app.sessionMgr.takeArgs(std::move(words), args);
      product::loadConfiguration(&app.options);
      app.sessionMgr.processArgs();

      plat::String display = displayName.getValueStr();
      if (display.get() && *display.get()) os::setEnv("DISPLAY", display.get());

      plat::Logger_file::enableFileLog(true);
      errorsToLog = true;

      ui::AppLoop loop;
      SigHandler sigHandler;
      SignalRoute route(&sigHandler);
      initDialogToolkit("zorviewer");
      TestChannel channel;
      app.sessionMgr.start();
      return loop.run();
    } catch (plat::Exception& e) {
      if (!errorsToLog) {
        plat::DString text;
        text.append(e.str());
        loc::wrapInCLocale(text, 80, 0);
        fprintf(stderr, "%s\n", text.str());
      } else {
        vlog.error("%s", e.str());
      }
      if (strcmp(e.typeName(), "BadCmdLineArg") != 0) tx::showErrorBox(e.str(), "zorviewer");
      return 1;
    }
  }

}
