#ifndef LIBS_GAXVWR_CFEATURELISTENMODE_H
#define LIBS_GAXVWR_CFEATURELISTENMODE_H

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/String.h"
#include "lib1/plat/WipedStringList.h"
#include "libs/vwr/CFeature.h"

#include <memory>

namespace io { class Io; }

namespace gaxVwr {

  extern plat::StringParameter tcpListenAddresses;

  // "-listen [PORT]" turns the process into the listening daemon once the
  // whole command line has been read, so that every option, wherever it
  // stands, is set and its secrets hidden before the daemon starts;
  // "-listenerchild FD" (with "-listeneroptions FD" before it) is how the
  // daemon's children receive their socket and the daemon's option words.
  class CFeatureListenMode : public vwr::CFeature {
  public:
    CFeatureListenMode(vwr::CFeatureMgr* manager, std::unique_ptr<io::Io>* childIo,
                       plat::WipedStringList* optionWords);

    void registerParameters(vwr::CConnOptions& options) override;
    // On consuming, the cursor stands on the last word used.
    bool handleArg(const char* const*& cursor) override;
    // After "-listen" this runs the daemon and does not return; a host word
    // beside it is refused.
    void argsProcessed(const plat::StringList& hosts) override;
    void printCommandUsage(std::ostream& os, bool all) override;

    // The port word of "-listen": 1..65535, with automatic base.
    static int parseListenPort(const char* word);
    // The port "-listen" asked for, 0 when it was not given.
    int listenPort() const { return port; }

  private:
    // A word after "-listen" that is an option or names a parameter is
    // not its port.
    bool isSetting(const char* word) const;
    [[noreturn]] void runDaemon();
    void takeOptionWords(const char* const*& cursor);

    std::unique_ptr<io::Io>* childIo;
    plat::WipedStringList* optionWords;
    vwr::CConnOptions* options = nullptr;
    int port = 0;
  };

  // The socket named by the word after the cursor, which then stands on it.
  io::Io* parseListenerChildFd(const char* const*& cursor);

}

#endif
