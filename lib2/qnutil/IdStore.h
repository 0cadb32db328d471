#ifndef LIB2_QNUTIL_IDSTORE_H
#define LIB2_QNUTIL_IDSTORE_H

#include "lib1/plat/MBuf.h"
#include "lib1/plat/String.h"

namespace qnutil {

  // A small persistent map from names (compared without regard to case) to
  // byte strings: the identities of the servers the user has accepted.
  class IdStore {
  public:
    // True only when the name is there with a valid value.
    virtual bool get(const char* name, plat::MBuf<unsigned char>& out) = 0;
    // The name of the first entry holding exactly these bytes, or null.
    virtual plat::String findName(const plat::MBuf<unsigned char>& bytes) = 0;
    // Stores the value as the last entry; an empty value removes the name.
    virtual void set(const char* name, const plat::MBuf<unsigned char>& bytes) = 0;
    virtual ~IdStore() {}
  };

}

#endif
