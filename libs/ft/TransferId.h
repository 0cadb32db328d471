#ifndef LIBS_FT_TRANSFERID_H
#define LIBS_FT_TRANSFERID_H

#include <cstdint>

namespace ft {

  // One file transfer on a connection: the offering side's share number and
  // the requester's file number.
  struct TransferId {
    uint32_t share = 0;
    uint32_t file = 0;

    bool operator<(const TransferId& o) const {
      return share != o.share ? share < o.share : file < o.file;
    }
    bool operator==(const TransferId& o) const { return share == o.share && file == o.file; }
  };

}

#endif
