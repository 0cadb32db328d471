/*
 * Gives connections a default markReadable that ends in a fatal error, and moves flag sets over a
 * stream.
 */
#include "lib1/io/Io.h"

#include "lib1/plat/Exception.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"

#include <memory>

namespace io {

  void Io::markReadable() {
    plat::AssertionFail fail("markReadable", __FILE__, __LINE__);
    fail.addDetail("Io::markReadable() not implemented for this Io");
    plat::fatalError(fail);
  }

  void writeFlags(rdr::OutStream& out, const Io::Flags& flags) {
    // The count travels in one byte, so 255 flags is the limit.
    PLAT_ASSERT(flags.size() < 256);
    out.writeU8(static_cast<uint8_t>(flags.size()));
    for (const std::string& f : flags) out.writeString8(f.c_str());
  }

  void readFlags(rdr::InStream& in, Io::Flags& flags) {
    int count = in.readU8();
    for (int i = 0; i < count; i++) {
      std::unique_ptr<char[]> text(in.readString8());
      // Adds to the flags already there; duplicates collapse in the set.
      flags.insert(text.get());
    }
  }

}
