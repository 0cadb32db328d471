#ifndef LIB2_CRYPTO_BIGNUM_H
#define LIB2_CRYPTO_BIGNUM_H

#include <mbedtls/bignum.h>

namespace rdr { class ByteReader; class InStream; class OutStream; }

// The big-number wire forms of the RSA keys: F(len) exactly len bytes,
// V(max) a u16 length of at most max and that many bytes. A number counts
// as read once it is non-zero, so the readers skip it then; they answer
// false while bytes are missing.
namespace crypto {

  bool bigNumReadF(rdr::InStream& is, mbedtls_mpi* x, int len, rdr::ByteReader& reader);
  bool bigNumReadV(rdr::InStream& is, mbedtls_mpi* x, rdr::ByteReader& reader, int max);
  void bigNumWriteF(rdr::OutStream& os, const mbedtls_mpi* x, int len);
  void bigNumWriteV(rdr::OutStream& os, const mbedtls_mpi* x, int max, int min);

}

#endif
