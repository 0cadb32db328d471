#ifndef LIBS_GAXVWR_CFEATURELISTENMODE_H
#define LIBS_GAXVWR_CFEATURELISTENMODE_H

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/String.h"
#include "libs/vwr/CFeature.h"

#include <memory>

namespace io { class Io; }

namespace gaxVwr {

  extern plat::StringParameter tcpListenAddresses;

  // "-listen [PORT]" turns the process into the listening daemon;
  // "-listenerchild FD" (with "-listeneroptions FD" before it) is how the
  // daemon's children receive their socket and the daemon's option words.
  class CFeatureListenMode : public vwr::CFeature {
  public:
    CFeatureListenMode(vwr::CFeatureMgr* manager, std::unique_ptr<io::Io>* childIo,
                       plat::StringList* optionWords);

    void registerParameters(vwr::CConnOptions& options) override;
    // "-listen" does not return. On consuming, the cursor stands on the last
    // word used.
    bool handleArg(const char* const*& cursor) override;
    void printCommandUsage(std::ostream& os, bool all) override;

    // The port word of "-listen": 1..65535, with automatic base.
    static int parseListenPort(const char* word);

  private:
    [[noreturn]] void runDaemon(int port);
    void takeOptionWords(const char* const*& cursor);

    std::unique_ptr<io::Io>* childIo;
    plat::StringList* optionWords;
    vwr::CConnOptions* options = nullptr;
  };

  // The socket named by the word after the cursor, which then stands on it.
  io::Io* parseListenerChildFd(const char* const*& cursor);

}

#endif
