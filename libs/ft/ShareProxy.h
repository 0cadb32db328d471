#ifndef LIBS_FT_SHAREPROXY_H
#define LIBS_FT_SHAREPROXY_H

#include "lib1/plat/String.h"
#include "libs/ft/ManagedVector.h"
#include "libs/ft/ShareEntry.h"

#include <cstdint>

namespace ft {

  class DownloadManager;
  class Extension;

  // A reference-counted, read-only copy of one received share listing. The
  // last release asks the download manager to release the share at the peer.
  class ShareProxy : public ManagedVector<ShareEntry> {
  public:
    // Copies the manager's current listing; the caller holds the one
    // reference made.
    explicit ShareProxy(DownloadManager* manager);

    void addRef();
    void release();
    // The manager is ending; the proxy's end releases nothing any more.
    void detach() { manager = nullptr; }
    // One line naming the share; owned by the proxy until the next call.
    const char* describe();

    DownloadManager* manager;
    Extension* extension;
    uint32_t flags;
    uint32_t seq;

  protected:
    ~ShareProxy() override;

  private:
    int refCount;
    plat::String description;
  };

}

#endif
