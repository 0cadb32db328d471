/*
 * Moves big numbers between streams and mbedtls values. bigNumReadV() takes the length and leaves
 * the bytes to bigNumReadF(); both keep their progress in the caller's reader, so a call that
 * answered false is repeated with the same x and reader.
 */
#include "lib2/crypto/BigNum.h"

#include "lib1/plat/MBuf.h"
#include "lib1/rdr/ByteReader.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "lib2/crypto/RsaException.h"

#include <algorithm>

namespace crypto {

  bool bigNumReadF(rdr::InStream& is, mbedtls_mpi* x, int len, rdr::ByteReader& reader) {
    if (mbedtls_mpi_cmp_int(x, 0) != 0) return true;
    if (!reader.busy()) reader.init(&is, len, nullptr);
    const uint8_t* bytes;
    try {
      bytes = reader.read(&is);
    } catch (rdr::BlockException&) {
      // The reader stays busy, so the next call goes on with this number.
      return false;
    }
    int ret = mbedtls_mpi_read_binary(x, bytes, static_cast<size_t>(len));
    reader.reset();
    // Commits the bytes taken, so a later rewind does not return to them.
    is.setCheckpoint();
    if (ret != 0 || mbedtls_mpi_cmp_int(x, 0) == 0) throw BigNumOverflow("bigNumReadF invalid bytes");
    return true;
  }

  bool bigNumReadV(rdr::InStream& is, mbedtls_mpi* x, rdr::ByteReader& reader, int max) {
    if (mbedtls_mpi_cmp_int(x, 0) != 0) return true;
    // Only a fresh number has its length read; on a repeated call the stream is already past it.
    if (!reader.busy()) {
      int len = is.readU16();
      if (len > max) throw BigNumOverflow("bigNumReadV overflow");
      // A zero length is refused as a zero value below.
      if (len == 0) throw BigNumOverflow("bigNumReadF invalid bytes");
      reader.init(&is, len, nullptr);
    }
    return bigNumReadF(is, x, reader.size(), reader);
  }

  void bigNumWriteF(rdr::OutStream& os, const mbedtls_mpi* x, int len) {
    if (mbedtls_mpi_size(x) > static_cast<size_t>(len)) throw BigNumOverflow("bigNumWriteF overflow");
    // Private numbers pass through here.
    plat::MBuf<unsigned char> buf(len, true);
    if (len > 0) mbedtls_mpi_write_binary(x, buf.data(), static_cast<size_t>(len));
    os.writeBytes(buf.data(), static_cast<size_t>(len));
  }

  void bigNumWriteV(rdr::OutStream& os, const mbedtls_mpi* x, int max, int min) {
    // A 20-byte number with min 32 goes out as 32 bytes, the first 12 zero.
    int len = std::max(min, std::min(static_cast<int>(mbedtls_mpi_size(x)), max));
    os.writeU16(static_cast<uint16_t>(len));
    bigNumWriteF(os, x, len);
  }

}
