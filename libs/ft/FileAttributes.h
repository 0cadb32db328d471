#ifndef LIBS_FT_FILEATTRIBUTES_H
#define LIBS_FT_FILEATTRIBUTES_H

#include "lib1/plat/MBuf.h"
#include "lib1/plat/String.h"

#include <cstddef>
#include <cstdint>

namespace rdr { class InStream; class OutStream; }

namespace ft {

  // One named attribute of a share entry.
  class FileAttributes {
  public:
    // Values above this end the listing that carries them.
    static constexpr uint32_t maxValueLength = 65536;

    FileAttributes(const char* name, const unsigned char* bytes, int length);
    // Name with a one-byte count, value with a four-byte count.
    void write(rdr::OutStream* os) const;
    FileAttributes* clone() const;

    plat::String name;
    plat::MBuf<unsigned char> value;
  };

}

#endif
