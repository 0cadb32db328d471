/*
 * Holds a named byte value and writes it in length-prefixed form.
 */
#include "libs/ft/FileAttributes.h"

#include "lib1/rdr/OutStream.h"

namespace ft {

  // A null name becomes an empty one, so write always has a string.
  FileAttributes::FileAttributes(const char* attrName, const unsigned char* bytes, int length)
    : name(attrName ? attrName : ""), value(bytes, length, false) {}

  void FileAttributes::write(rdr::OutStream* os) const {
    os->writeString8(name.get());
    os->writeU32(static_cast<uint32_t>(value.length()));
    os->writeBytes(value.data(), static_cast<size_t>(value.length()));
  }

  // The caller owns the copy.
  FileAttributes* FileAttributes::clone() const {
    return new FileAttributes(name.get(), value.data(), value.length());
  }

}
