#ifndef LIBS_GAXVWR_CSESSIONMGR_H
#define LIBS_GAXVWR_CSESSIONMGR_H

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/String.h"
#include "lib1/plat/WipedStringList.h"
#include "libs/vwr/CFeatureMgr.h"
#include "libs/vwr/CSessionCallback.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace io { class Io; }

namespace vwr {
  class CConnOptions;
  class CDesktop;
  class CSession;
}

namespace gaxVwr {

  // The command-line words the parameter set consumed, in order; child
  // viewers get them again. They may hold secrets.
  extern plat::WipedStringList optionWords;
  // The socket "-listenerchild" handed over, or null; sessions start on it.
  extern std::unique_ptr<io::Io> listenerChildIo;
  extern plat::BoolParameter connectInParallel;

  // The process's sessions and features: reads the command line, starts one
  // session per host (all at once or in turn), destroys ended sessions and
  // tells the application when the last one has gone.
  class CSessionMgr : public vwr::CFeatureMgr, public vwr::CSessionCallback {
  public:
    class Callback {
    public:
      virtual ~Callback() {}
      virtual void allSessionsEnded() {}
    };

    CSessionMgr(vwr::CConnOptions* options, Callback* callback);
    ~CSessionMgr() override;

    // words: the texts of the program's own arguments from the second on;
    // shown: those arguments where process listings read them, as text or
    // already as dots (os::hideArguments). Keeps the texts for processArgs
    // and leaves shown as dots for every secret and as text for every other
    // word, so that no listing shows a secret while start-up reads files,
    // waits in a box or connects: a word that sets a secret with "=", and
    // the word after a secret's name.
    void takeArgs(plat::WipedStringList words, const char* const* shown);
    // Reads the words takeArgs kept: options, then hosts.
    void processArgs();
    // takeArgs on args, then processArgs.
    void processArgs(const char* const* args);
    // False for a host name; throws "BadCmdLineArg" for an option nobody
    // takes. Help and some features end the process.
    bool processArg(const char* const*& cursor);
    [[noreturn]] void usage(bool all);

    void start();
    void newSession();

    void sessionClosing(vwr::CSession*) override;
    void sessionEnded(vwr::CSession* session) override;
    void closeRequested(vwr::CSession* session) override;

    const plat::StringList& getHosts() const { return hosts; }
    size_t sessionCount() const { return records.size(); }

  protected:
    // The window of a new session.
    virtual vwr::CDesktop* createDesktop();

  private:
    struct Record;
    void takeNextHost();
    // Throws "BadCmdLineArg" for the word, a secret value in it hidden in
    // the message.
    [[noreturn]] void refuse(const char* const* word);

    vwr::CConnOptions* options;
    Callback* callback;
    std::vector<std::shared_ptr<Record>> records;
    plat::WipedStringList argWords;
    plat::StringList hosts;
    size_t nextHost;
    bool startedFromWindow;
  };

}

#endif
