#ifndef LIBS_FT_FILEPROXY_H
#define LIBS_FT_FILEPROXY_H

#include "libs/ft/ShareEntry.h"

namespace rdr { class InStream; }

namespace ft {

  // A share entry that can be read: what the offering side serves.
  class FileProxy : public ShareEntry {
  public:
    using ShareEntry::ShareEntry;
    // A new stream positioned at offset, owned by the caller; may throw.
    virtual rdr::InStream* openInStream(uint64_t offset) = 0;
  };

}

#endif
