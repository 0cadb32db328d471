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

    // Answers "query <name>" with a text of its own (lines, each ended by
    // a line feed), for what a test asks of the program beyond dialogs.
    class Query {
    public:
      virtual std::string answerQuery() = 0;
      virtual ~Query() {}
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
    // The newest query added under a name answers it; a query is removed
    // before it goes.
    void addQuery(const char* name, Query* query);
    void removeQuery(const char* name, Query* query);
    // False when no query of that name is there.
    bool answerQuery(const char* name, std::string& answer);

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
    std::map<std::string, std::vector<Query*>> queries;
  };

}

#endif
