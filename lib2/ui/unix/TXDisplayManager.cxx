#include "lib2/ui/unix/TXDisplayManager.h"

namespace tx {

  TXDisplayManager::~TXDisplayManager() {
    // The Io deletes itself once the shutdown completes; it was built not
    // to close the descriptor, which Xlib still owns.
    if (io) io->shutdown(flushOnShutdown, notifyOnShutdown);
    io = nullptr;
  }

  void TXDisplayManager::setIo(io::Io* newIo, bool flush, bool notify) {
    io = newIo;
    flushOnShutdown = flush;
    notifyOnShutdown = notify;
  }

}
