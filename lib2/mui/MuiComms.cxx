/*
 * Runs the process-wide test channel: init() creates the singleton and opens its listener if the
 * option allows, and each accepted socket becomes a connection object that enters itself in conns.
 * Those connections call back here to run menu commands and queries, which the program registers
 * by name.
 */
#include "lib2/mui/MuiComms.h"

#include "lib1/os/NamedPipeListener.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib2/mui/MuiCommsConn.h"

#include <algorithm>

namespace {

  plat::LogWriter vlog("MuiComms");

  plat::BoolParameter enableTest("_EnableTest", "Enable application testing.", false);

  std::unique_ptr<mui::MuiComms> singleton;

}

namespace mui {

  MuiComms::MuiComms(const char* application_, long long pid_, int n)
    : application(application_), pid(pid_), number(n) {}

  MuiComms::~MuiComms() {
    while (!conns.empty()) delete conns.back();
    listener.reset();
  }

  // The option is read once, here; a later change to it has no effect unless setListening() is
  // called.
  void MuiComms::init(const char* application, long long pid, int n) {
    MuiComms* instance = singleton.get();
    PLAT_ASSERT(!instance);
    singleton.reset(new MuiComms(application, pid, n));
    singleton->setListening(enableTest.getValue());
  }

  plat::LogWriter& MuiComms::log() { return vlog; }

  MuiComms* MuiComms::instance() { return singleton.get(); }

  void MuiComms::destroy() { singleton.reset(); }

  const char* MuiComms::socketPath() const { return listener ? listener->getPath() : ""; }

  void MuiComms::setListening(bool on) {
    if (on == isListening()) return;
    if (!on) {
      // Accepted connections stay in conns; stopping ends just the listener.
      listener.reset();
      return;
    }
    try {
      listener = os::NamedPipeListener::inRuntimeDir("MuiComms", application.get(), pid, number);
      listener->setAcceptor(this);
    } catch (plat::Exception& e) {
      // Drops a listener that was made but failed afterwards, so isListening() reports false and a
      // later call can try again.
      listener.reset();
      vlog.error("MuiComms failed due to %s\n", e.str());
    }
  }

  // The new object is not leaked: its constructor adds it to conns, and it goes either by deleting
  // itself when its socket shuts down or through the destructor above.
  void MuiComms::ioConnected(io::Io* io) { new MuiCommsConn(io, this); }

  void MuiComms::registerMenuCommand(const char* name, void* argument, MenuCallback* callback) {
    menuCommands[name] = std::make_pair(callback, argument);
  }

  bool MuiComms::invokeMenuCommand(const char* name) {
    auto i = menuCommands.find(name);
    if (i == menuCommands.end()) return false;
    i->second.first->menuCommand(i->second.second);
    return true;
  }

  void MuiComms::addQuery(const char* name, Query* query) { queries[name].push_back(query); }

  void MuiComms::removeQuery(const char* name, Query* query) {
    auto i = queries.find(name);
    if (i == queries.end()) return;
    i->second.erase(std::remove(i->second.begin(), i->second.end(), query), i->second.end());
    // An empty list is never left behind, which is what lets answerQuery() call back() without a
    // check.
    if (i->second.empty()) queries.erase(i);
  }

  bool MuiComms::answerQuery(const char* name, std::string& answer) {
    auto i = queries.find(name);
    if (i == queries.end()) return false;
    answer = i->second.back()->answerQuery();
    return true;
  }

}
