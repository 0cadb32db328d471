#ifndef LIBS_GAXVWR_LISTENINGVIEWERUNIXMAC_H
#define LIBS_GAXVWR_LISTENINGVIEWERUNIXMAC_H

#include "lib1/io/IoAcceptor.h"
#include "lib1/io/TcpListenerManager.h"
#include "lib1/plat/String.h"
#include "lib1/plat/WipedStringList.h"

namespace vwr { class CConnOptions; }

namespace gaxVwr {

  // The listening daemon: for every server that calls in it starts a child
  // viewer of this program on the accepted socket. The daemon's option words
  // reach the child through an inherited private descriptor, never on its
  // command line, where any local user could read a password among them.
  class ListeningViewerUnixMac : public io::IoAcceptor {
  public:
    // program: the child's executable, null for this program. Throws
    // "ListeningFailed" when nothing listens.
    ListeningViewerUnixMac(const char* addresses, int port, vwr::CConnOptions* options,
                           const plat::WipedStringList& optionWords,
                           const char* program = nullptr);
    ~ListeningViewerUnixMac() override;

    void ioConnected(io::Io* io) override;

    io::TcpListenerManager& listeners() { return manager; }

  private:
    void startChild(io::Io* accepted);

    io::TcpListenerManager manager;
    const plat::WipedStringList& optionWords;
    plat::String program;
  };

  // A close-on-exec descriptor of an unlinked private file holding the words,
  // each ended by a NUL, read from its start; -1 when there are none.
  int writeOptionWords(const plat::WipedStringList& words);
  // The words such a descriptor holds; closes it. Throws on more than 1 MiB.
  plat::WipedStringList readOptionWords(int fd);

}

#endif
