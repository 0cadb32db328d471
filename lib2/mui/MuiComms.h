#ifndef LIB2_MUI_MUICOMMS_H
#define LIB2_MUI_MUICOMMS_H

#include "lib1/io/IoAcceptor.h"
#include "lib1/plat/String.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace os { class NamedPipeListener; }
namespace plat { class LogWriter; }

namespace mui {

  class MuiCommsConn;

  // The test-automation channel: a private local socket on which a test
  // program lists, inspects and drives the open dialogs with one-line
  // commands. It listens only when "_EnableTest" was set at init.
  class MuiComms : public io::IoAcceptor {
  public:
    class MenuCallback {
    public:
      virtual void menuCommand(void* argument) = 0;
      virtual ~MenuCallback() {}
    };

    // Once per process: application null is this application, pid -1 this
    // process, n -1 no trailing number.
    static void init(const char* application, long long pid, int n);
    // Null before init.
    static MuiComms* instance();
    // Closes every connection and removes the socket; done before the
    // thread's dispatcher goes.
    static void destroy();

    ~MuiComms() override;
    MuiComms(const MuiComms&) = delete;
    MuiComms& operator=(const MuiComms&) = delete;

    void setListening(bool on);
    bool isListening() const { return listener != nullptr; }
    // Empty while not listening.
    const char* socketPath() const;

    void ioConnected(io::Io* io) override;

    // Replaces any entry of that name.
    void registerMenuCommand(const char* name, void* argument, MenuCallback* callback);
    bool invokeMenuCommand(const char* name);

    size_t connectionCount() const { return conns.size(); }

    // The "MuiComms" log.
    static plat::LogWriter& log();

  private:
    friend class MuiCommsConn;
    MuiComms(const char* application, long long pid, int n);

    plat::String application;
    long long pid;
    int number;
    std::unique_ptr<os::NamedPipeListener> listener;
    std::vector<MuiCommsConn*> conns;
    std::map<std::string, std::pair<MenuCallback*, void*>> menuCommands;
  };

}

#endif
