#ifndef TESTS_SUPPORT_DEFLATER_H
#define TESTS_SUPPORT_DEFLATER_H

#include "tests/support/WireWriter.h"

#include <zlib.h>

namespace zortest {

// One zlib stream that lasts a whole connection; every piece ends with a
// sync flush so that the client can inflate it from its own bytes.
class Deflater {
public:
  explicit Deflater(int level = Z_DEFAULT_COMPRESSION);
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  Bytes compress(const Bytes& in);

  // For every Deflater of the process: each piece ends with a full flush
  // instead, so that no piece refers back into an earlier one and pieces
  // recorded once can be sent again in a loop.
  static void setReplayable(bool on);

private:
  z_stream zs_{};
};

// A whole gzip member and back, for compressed files.
Bytes gzip(const Bytes& in);
Bytes gunzip(const Bytes& in);

} // namespace zortest

#endif
