/*
 * Compares record streams that encrypt or authenticate with direct mbedtls calls on the same
 * amount of payload. For the streams, roundTrip writes through an out stream into a memory buffer,
 * then reads that buffer through the matching in stream, with both built afresh in each iteration.
 * The raw benchmarks leave the streams out and loop over the mbedtls calls. Both kinds end in
 * report, so their MB figures can be set side by side.
 */
#include "lib1/plat/MBuf.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "lib2/crypto/AesEaxInStream.h"
#include "lib2/crypto/AesEaxOutStream.h"
#include "lib2/crypto/AesGcmInStream.h"
#include "lib2/crypto/AesGcmOutStream.h"
#include "lib2/crypto/HmacShaInStream.h"
#include "lib2/crypto/HmacShaOutStream.h"

#include <benchmark/benchmark.h>
#include <mbedtls/aes.h>
#include <mbedtls/cmac.h>
#include <mbedtls/gcm.h>
#include <mbedtls/md.h>

#include <memory>
#include <vector>

// Each iteration writes 64 records of 16 KiB payload and reads them back;
// the raw figures do the same cryptographic work per record with the
// library's own modes.
namespace {

  const int payload = 16384;
  const int records = 64;

  std::vector<uint8_t> data() {
    std::vector<uint8_t> d(payload);
    // The cast keeps the low 8 bits: i = 20 gives 260, stored as 4. As 13 is odd, 256 bytes in a
    // row hold each value once.
    for (int i = 0; i < payload; i++) d[i] = static_cast<uint8_t>(i * 13);
    return d;
  }

  plat::MBuf<unsigned char> key(int length) {
    plat::MBuf<unsigned char> k(length);
    for (int i = 0; i < length; i++) k[i] = static_cast<unsigned char>(i + 1);
    return k;
  }

  void report(benchmark::State& state) {
    // One iteration counts 16384 * 64 = 1048576 bytes, once, although the payload goes both out
    // and in. A raw benchmark must therefore do the work of both directions per iteration to be
    // comparable.
    double bytes = static_cast<double>(state.iterations()) * payload * records;
    state.counters["MB"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
  }

  // Callers name Out and In, which can't be deduced from the arguments; the types of the two
  // factories are deduced. Both are pointers, so a factory can set a key on its stream before
  // handing it over.
  template <typename Out, typename In, typename MakeOut, typename MakeIn>
  void roundTrip(benchmark::State& state, MakeOut makeOut, MakeIn makeIn) {
    std::vector<uint8_t> plain = data(), back(payload);
    // The 64 extra bytes per record leave room for what a stream adds to the payload: 64 * 16448 =
    // 1052672 bytes.
    rdr::MemOutStream wire(records * (payload + 64));
    for (auto _ : state) {
      wire.clear();
      // Building both ends anew starts them from the same state. A writer kept from the last
      // iteration would be at its 65th record while a new reader began at its first.
      Out out = makeOut(&wire);
      for (int r = 0; r < records; r++) {
        out->writeBytes(plain.data(), plain.size());
        out->flush();
      }
      rdr::MemInStream under(wire.data(), static_cast<size_t>(wire.length()));
      In in = makeIn(&under);
      for (int r = 0; r < records; r++) {
        // The data is followed through the returned pointer, not assumed to be in back.
        const uint8_t* p = in->readBytes(back.data(), back.size());
        benchmark::DoNotOptimize(p);
        in->setCheckpoint();
      }
    }
    report(state);
  }

}

static void BM_AesEaxRecords(benchmark::State& state) {
  plat::MBuf<unsigned char> k = key(16);
  // The lambdas hold k by reference, which is enough because roundTrip returns before k goes out
  // of scope.
  roundTrip<std::unique_ptr<crypto::AesEaxOutStream>, std::unique_ptr<crypto::AesEaxInStream>>(
    state, [&](rdr::OutStream* o) { return std::make_unique<crypto::AesEaxOutStream>(o, k, payload); },
    [&](rdr::InStream* i) { return std::make_unique<crypto::AesEaxInStream>(i, k, 0); });
}
BENCHMARK(BM_AesEaxRecords);

// AES-128 CTR plus CMAC over each record, once to send and once to receive.
static void BM_RawAesCtrCmac(benchmark::State& state) {
  plat::MBuf<unsigned char> k = key(16);
  std::vector<uint8_t> plain = data(), buf(payload);
  mbedtls_aes_context aes;
  mbedtls_aes_init(&aes);
  // CTR mode runs the block cipher forwards in both directions, so the encryption key schedule
  // also serves the receiving half.
  mbedtls_aes_setkey_enc(&aes, k.data(), 128);
  const mbedtls_cipher_info_t* info = mbedtls_cipher_info_from_type(MBEDTLS_CIPHER_AES_128_ECB);
  for (auto _ : state) {
    for (int r = 0; r < 2 * records; r++) {
      // mbedtls advances the counter block as it goes, so it is set up again for each record. r
      // stays below 128 and fits the first byte; the 1024 blocks of a record only change bytes at
      // the other end.
      unsigned char nonce[16] = {static_cast<unsigned char>(r)}, block[16], mac[16];
      size_t off = 0;
      mbedtls_aes_crypt_ctr(&aes, payload, &off, nonce, block, plain.data(), buf.data());
      mbedtls_cipher_cmac(info, k.data(), 128, buf.data(), payload, mac);
      benchmark::DoNotOptimize(mac);
    }
  }
  mbedtls_aes_free(&aes);
  report(state);
}
BENCHMARK(BM_RawAesCtrCmac);

static void BM_HmacSha1Records(benchmark::State& state) {
  plat::MBuf<unsigned char> k = key(64);
  const uint8_t counter[16] = {};
  roundTrip<std::unique_ptr<crypto::HmacShaOutStream>, std::unique_ptr<crypto::HmacShaInStream>>(
    state,
    [&](rdr::OutStream* o) {
      auto s = std::make_unique<crypto::HmacShaOutStream>(o, 160, payload);
      // Both ends must get the same key and counter, or the reader's check would not match the
      // writer's MAC.
      s->setKey(k, counter);
      return s;
    },
    [&](rdr::InStream* i) {
      auto s = std::make_unique<crypto::HmacShaInStream>(i, 160, 0);
      s->setKey(k, counter);
      return s;
    });
}
BENCHMARK(BM_HmacSha1Records);

// HMAC-SHA1 over each record, once to send and once to verify.
static void BM_RawHmacSha1(benchmark::State& state) {
  // 64 bytes is the block size of SHA-1, so HMAC uses the key without hashing it down first.
  plat::MBuf<unsigned char> k = key(64);
  std::vector<uint8_t> plain = data();
  const mbedtls_md_info_t* info = mbedtls_md_info_from_type(MBEDTLS_MD_SHA1);
  for (auto _ : state) {
    for (int r = 0; r < 2 * records; r++) {
      unsigned char mac[20];
      mbedtls_md_hmac(info, k.data(), 64, plain.data(), payload, mac);
      benchmark::DoNotOptimize(mac);
    }
  }
  report(state);
}
BENCHMARK(BM_RawHmacSha1);
static void BM_AesGcmRecords(benchmark::State& state) {
  plat::MBuf<unsigned char> k = key(static_cast<int>(state.range(0)));
  const uint8_t nonce[12] = {};
  roundTrip<std::unique_ptr<crypto::AesGcmOutStream>, std::unique_ptr<crypto::AesGcmInStream>>(
    state,
    [&](rdr::OutStream* o) {
      auto s = std::make_unique<crypto::AesGcmOutStream>(o, payload);
      s->setKey(k, nonce);
      return s;
    },
    [&](rdr::InStream* i) {
      auto s = std::make_unique<crypto::AesGcmInStream>(i, 18432);
      s->setKey(k, nonce);
      return s;
    });
}
BENCHMARK(BM_AesGcmRecords)->Arg(16)->Arg(32);

// The library's GCM over each record, once to seal and once to open.
static void BM_RawAesGcm(benchmark::State& state) {
  plat::MBuf<unsigned char> k = key(static_cast<int>(state.range(0)));
  std::vector<uint8_t> plain = data(), buf(payload), back(payload);
  mbedtls_gcm_context gcm;
  mbedtls_gcm_init(&gcm);
  // mbedtls takes the key size in bits: the arguments 16 and 32 become 128 and 256.
  mbedtls_gcm_setkey(&gcm, MBEDTLS_CIPHER_ID_AES, k.data(), static_cast<unsigned int>(k.length() * 8));
  for (auto _ : state) {
    // Each pass both seals and opens, so records passes are enough here, where the other raw loops
    // need twice as many.
    for (int r = 0; r < records; r++) {
      unsigned char nonce[12] = {static_cast<unsigned char>(r)}, header[2] = {0x40, 0}, tag[16];
      mbedtls_gcm_crypt_and_tag(&gcm, MBEDTLS_GCM_ENCRYPT, payload, nonce, 12, header, 2,
                                plain.data(), buf.data(), 16, tag);
      // Opening needs the same nonce, header and tag as sealing; ret tells whether the tag
      // matched.
      int ret = mbedtls_gcm_auth_decrypt(&gcm, payload, nonce, 12, header, 2, tag, 16, buf.data(),
                                         back.data());
      benchmark::DoNotOptimize(ret);
    }
  }
  mbedtls_gcm_free(&gcm);
  report(state);
}
BENCHMARK(BM_RawAesGcm)->Arg(16)->Arg(32);

BENCHMARK_MAIN();
