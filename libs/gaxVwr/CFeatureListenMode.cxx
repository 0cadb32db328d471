/*
 * Handles the command-line side of reverse connections, for the listening daemon and for the child
 * viewers it starts. handleArg only records the port of "-listen"; argsProcessed runs the daemon
 * once the whole line has been read, and runDaemon ends the process with the loop's status. In a
 * child, takeOptionWords applies the words read from one inherited descriptor, and
 * "-listenerchild" wraps another as the socket, left in childIo for the session manager.
 * registerParameters must have run first, because option words are judged against the parameter
 * set it stores.
 */
#include "libs/gaxVwr/CFeatureListenMode.h"

#include "lib1/io/Io.h"
#include "lib1/os/AppInfo.h"
#include "lib1/os/AppLoop.h"
#include "lib1/os/InheritedFd.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"
#include "libs/cmisc/CFeatureFileOptions.h"
#include "libs/gaxVwr/ListeningViewerUnixMac.h"
#include "libs/gaxVwr/Messages.h"
#include "libs/vwr/CConnOptions.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <vector>

namespace {

  plat::LogWriter vlog("CFeatureListenMode");

  struct Catalogue {
    Catalogue() { gaxVwr::registerTranslations(); }
  } catalogue;

  bool wholeInt(int* value, const char* word, int base) {
    return word && *word && plat::parseInt(value, word, base);
  }

  // A descriptor number this process was started with.
  int inheritedFd(const char* word, const char* option) {
    int fd = -1;
    // A missing or empty word stops at wholeInt; fcntl with F_GETFD changes nothing and fails when
    // the number is not an open descriptor, so a wrong one is refused before it is wrapped or
    // read.
    if (!wholeInt(&fd, word, 10) || fd < 0 || fcntl(fd, F_GETFD) < 0)
      throw plat::Configuration::badArgument(option, false);
    return fd;
  }

}

namespace gaxVwr {

  plat::StringParameter tcpListenAddresses("TcpListenAddresses",
                                           plat::TextKey("gaxVwr_param_tcplistenaddresses"), "",
                                           true);

  CFeatureListenMode::CFeatureListenMode(vwr::CFeatureMgr* manager,
                                         std::unique_ptr<io::Io>* childIo,
                                         plat::WipedStringList* optionWords)
    : vwr::CFeature("ListenMode", manager), childIo(childIo), optionWords(optionWords) {}

  void CFeatureListenMode::registerParameters(vwr::CConnOptions& o) { options = &o; }

  int CFeatureListenMode::parseListenPort(const char* word) {
    int port = 0;
    if (!wholeInt(&port, word, 0) || port < 1 || port > 65535)
      throw plat::Configuration::badArgument(word ? word : "", true);
    return port;
  }

  bool CFeatureListenMode::handleArg(const char* const*& cursor) {
    const char* word = *cursor;
    if (!word) return false;
    if (strcasecmp(word, "-listen") == 0) {
      // Options may follow "-listen" as well as its port.
      port = 5500;
      // "-listen 5501" gives port 5501 and moves the cursor onto that word; "-listen
      // SendKeyEvents=0" keeps 5500 and leaves the setting for the caller's next round. A host
      // name here goes to parseListenPort and is refused.
      if (cursor[1] && !isSetting(cursor[1])) {
        port = parseListenPort(cursor[1]);
        cursor++;
      }
      return true;
    }
    if (strcasecmp(word, "-listeneroptions") == 0) {
      takeOptionWords(cursor);
      return true;
    }
    if (strcasecmp(word, "-listenerchild") == 0) {
      plat::DString logFile(plat::DString::Fmt(), "%s-listenerchild.log", os::AppInfo::app());
      plat::Configuration::global()->set("LogFile", logFile.str(), 100);
      io::Io* io = parseListenerChildFd(cursor);
      PLAT_ASSERT(io);
      io->flags.insert("incoming");
      if (childIo) childIo->reset(io);
      return true;
    }
    return false;
  }

  bool CFeatureListenMode::isSetting(const char* word) const {
    if (word[0] == '-' || strchr(word, '=')) return true;
    return options && (options->find(word) || options->getAliases().count(word));
  }

  void CFeatureListenMode::takeOptionWords(const char* const*& cursor) {
    int fd = inheritedFd(cursor[1], cursor[0]);
    cursor++;
    plat::WipedStringList words = readOptionWords(fd);
    // The list points into the texts of words, so words must outlive the loop; the closing null
    // marks the end, as on a command line.
    std::vector<const char*> list;
    for (const plat::String& w : words) list.push_back(w.get());
    list.push_back(nullptr);
    const char* const* at = list.data();
    while (*at) {
      if (!options) throw plat::Configuration::badArgument("-listeneroptions", true);
      if (!cmisc::CFeatureFileOptions::takeSettingsWords(at, *options) && !options->processArg(at))
        throw options->refuseArgument(*at, true);
      at++;
    }
    // These words came through handleArg, so CSessionMgr::processArg does not record them itself.
    // They are added after the loop, so none are kept if one was refused.
    if (optionWords)
      for (const plat::String& w : words) optionWords->emplace_back(w.get());
  }

  void CFeatureListenMode::argsProcessed(const plat::StringList& hosts) {
    if (!port) return;
    // The daemon connects nowhere itself.
    if (!hosts.empty()) throw plat::Configuration::badArgument(hosts[0].get(), true);
    runDaemon();
  }

  void CFeatureListenMode::runDaemon() {
    int status = 1;
    {
      // exit destroys no local objects, so this inner block ends first: the daemon goes before the
      // loop, and both before the process.
      plat::String addresses = tcpListenAddresses.getValueStr();
      // The daemon opens no window, so its loop needs no display.
      os::AppLoop loop;
      static plat::WipedStringList noWords;
      ListeningViewerUnixMac daemon(addresses.get(), port, options,
                                    optionWords ? *optionWords : noWords);
      vlog.info("Listening for reverse connections on port %d", port);
      status = loop.run();
    }
    exit(status);
  }

  void CFeatureListenMode::printCommandUsage(std::ostream& os, bool) {
    if (!isEnabled()) return;
    plat::DString line(plat::DString::Fmt(), "  -listen [PORT]          %s",
                       PLAT_TEXT("gaxVwr_usage_listen"));
    // 26 is the column where the description starts in the line above, so wrapped lines align with
    // it.
    line.wrap(79, 26);
    os << line.str() << "\n";
  }

  io::Io* parseListenerChildFd(const char* const*& cursor) {
    int fd = inheritedFd(cursor[1], "-listenerchild");
    cursor++;
    return os::wrapInheritedFd(fd);
  }

}
