/*
 * Performs X25519 key agreement on top of mbedtls, which works with big-endian numbers while keys
 * and secrets travel little-endian; reverse32() bridges the two. A key holds a private scalar d, a
 * public point Q or both, over a curve group loaded once in the constructor. generate() or
 * setPrivateScalar() fills both parts, while readPublic() and copyPublicTo() leave only Q.
 * sharedSecret() takes d from this key and Q from the peer's key.
 */
#include "lib2/crypto/EcKey.h"

#include "lib1/plat/MBuf.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "lib2/crypto/MbedTlsException.h"
#include "lib2/crypto/RandomStream.h"

#include <mbedtls/ecdh.h>
#include <mbedtls/ecp.h>

#include <algorithm>

namespace {

  void reverse32(uint8_t* bytes) {
    std::reverse(bytes, bytes + 32);
  }

}

namespace crypto {

  struct EcKey::Impl {
    int curve;
    mbedtls_ecp_keypair pair;

    // Empties d and Q but keeps the loaded group, so the key can be filled again at once.
    void clear() {
      mbedtls_mpi_free(&pair.d);
      mbedtls_ecp_point_free(&pair.Q);
      mbedtls_mpi_init(&pair.d);
      mbedtls_ecp_point_init(&pair.Q);
    }
  };

  EcKey::EcKey(int curve) : impl(new Impl) {
    PLAT_ASSERT(curve == curve25519);
    impl->curve = curve;
    mbedtls_ecp_keypair_init(&impl->pair);
    int ret = mbedtls_ecp_group_load(&impl->pair.grp, MBEDTLS_ECP_DP_CURVE25519);
    if (ret != 0) {
      // The destructor doesn't run when the constructor throws, and Impl has none of its own to
      // release the pair.
      mbedtls_ecp_keypair_free(&impl->pair);
      throw MbedTlsException("mbedtls_ecp_group_load", ret);
    }
  }

  std::unique_ptr<EcKey> EcKey::create(int curve) {
    return std::unique_ptr<EcKey>(new EcKey(curve));
  }

  EcKey::~EcKey() {
    mbedtls_ecp_keypair_free(&impl->pair);
  }

  void EcKey::generate() {
    impl->clear();
    RandomStream random;
    int ret = mbedtls_ecp_gen_keypair(&impl->pair.grp, &impl->pair.d, &impl->pair.Q, mbedtlsRandom,
                                      &random);
    if (ret != 0) {
      impl->clear();
      throw MbedTlsException("mbedtls_ecp_gen_keypair", ret);
    }
  }

  void EcKey::setPrivateScalar(const uint8_t* scalar) {
    uint8_t be[32];
    std::copy(scalar, scalar + 32, be);
    reverse32(be);
    // After the reversal be[0] is scalar[31] and be[31] is scalar[0]. Clamping clears bit 255,
    // sets bit 254 and clears the low three bits: a top byte of 0x00 becomes 0x40, a bottom byte
    // of 0xff becomes 0xf8.
    be[0] = static_cast<uint8_t>((be[0] & 0x7f) | 0x40);
    be[31] &= 0xf8;
    impl->clear();
    int ret = mbedtls_mpi_read_binary(&impl->pair.d, be, sizeof(be));
    if (ret == 0)
      ret = mbedtls_ecp_mul(&impl->pair.grp, &impl->pair.Q, &impl->pair.d, &impl->pair.grp.G,
                            mbedtlsRandom, nullptr);
    plat::wipe(be, sizeof(be));
    if (ret != 0) {
      impl->clear();
      throw MbedTlsException("mbedtls_ecp_mul", ret);
    }
  }

  void EcKey::copyPublicTo(EcKey* pubKey) const {
    PLAT_ASSERT(pubKey->impl->curve == impl->curve);
    // This also removes any private scalar pubKey held. pubKey must be another object, or the
    // source would be emptied before the copy.
    pubKey->impl->clear();
    int ret = mbedtls_ecp_copy(&pubKey->impl->pair.Q, &impl->pair.Q);
    if (ret != 0) throw MbedTlsException("mbedtls_ecp_copy", ret);
  }

  void EcKey::writePublic(rdr::OutStream& os) const {
    uint8_t u[32];
    // Only X is sent, as Montgomery arithmetic needs no Y. The number is padded with zeros in
    // front to 32 bytes, which end up last after the reversal.
    int ret = mbedtls_mpi_write_binary(&impl->pair.Q.X, u, sizeof(u));
    PLAT_ASSERT(!ret);
    reverse32(u);
    os.writeU8(32);
    os.writeBytes(u, sizeof(u));
  }

  // Returns true or throws; the old key is gone in either case.
  bool EcKey::readPublic(rdr::InStream& is, plat::MBuf<unsigned char>* raw) {
    impl->clear();
    if (is.readU8() != 32) throw plat::Exception("Bad length");
    uint8_t u[32];
    const uint8_t* received = is.readBytes(u, sizeof(u));
    // readBytes() returns where the bytes are, which need not be u; the changes below need a
    // private copy.
    if (received != u) std::copy(received, received + 32, u);
    if (raw) {
      // raw is filled before the reversal and the masking, so it keeps the length byte and the top
      // bit just as they arrived.
      raw->assign(nullptr, 0, 33);
      (*raw)[0] = 32;
      std::copy(u, u + 32, raw->data() + 1);
    }
    reverse32(u);
    // X25519 ignores the top bit of u; the library would reduce the number
    // instead, and the secret would differ from the peer's.
    u[0] &= 0x7f;
    int ret = mbedtls_mpi_read_binary(&impl->pair.Q.X, u, sizeof(u));
    // Z = 1 marks X as an affine coordinate, the form the multiplication expects.
    if (ret == 0) ret = mbedtls_mpi_lset(&impl->pair.Q.Z, 1);
    if (ret != 0) {
      impl->clear();
      throw MbedTlsException("Error reading public value", ret);
    }
    is.setCheckpoint();
    return true;
  }

  void EcKey::sharedSecret(plat::MBuf<unsigned char>& output, const EcKey& peerKey) const {
    PLAT_ASSERT(peerKey.impl->curve == impl->curve);
    mbedtls_mpi z;
    mbedtls_mpi_init(&z);
    int ret = mbedtls_ecdh_compute_shared(&impl->pair.grp, &z, &peerKey.impl->pair.Q, &impl->pair.d,
                                          mbedtlsRandom, nullptr);
    // A low-order peer point gives zero whatever the private key: no secret.
    if (ret == 0 && mbedtls_mpi_cmp_int(&z, 0) == 0) ret = MBEDTLS_ERR_ECP_INVALID_KEY;
    output.clear();
    output.setWipe(true);
    if (ret == 0) {
      output.assign(nullptr, 0, 32);
      // A z with leading zeros is still written as 32 bytes, so the secret has a fixed length.
      ret = mbedtls_mpi_write_binary(&z, output.data(), 32);
      reverse32(output.data());
    }
    mbedtls_mpi_free(&z);
    if (ret != 0) {
      output.clear();
      throw MbedTlsException("Error generating secret key", ret);
    }
  }

}
