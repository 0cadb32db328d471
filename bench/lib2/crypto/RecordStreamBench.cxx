#include "lib1/plat/MBuf.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "lib2/crypto/AesEaxInStream.h"
#include "lib2/crypto/AesEaxOutStream.h"
#include "lib2/crypto/HmacShaInStream.h"
#include "lib2/crypto/HmacShaOutStream.h"

#include <benchmark/benchmark.h>
#include <mbedtls/aes.h>
#include <mbedtls/cmac.h>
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
    for (int i = 0; i < payload; i++) d[i] = static_cast<uint8_t>(i * 13);
    return d;
  }

  plat::MBuf<unsigned char> key(int length) {
    plat::MBuf<unsigned char> k(length);
    for (int i = 0; i < length; i++) k[i] = static_cast<unsigned char>(i + 1);
    return k;
  }

  void report(benchmark::State& state) {
    double bytes = static_cast<double>(state.iterations()) * payload * records;
    state.counters["MB"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
  }

  template <typename Out, typename In, typename MakeOut, typename MakeIn>
  void roundTrip(benchmark::State& state, MakeOut makeOut, MakeIn makeIn) {
    std::vector<uint8_t> plain = data(), back(payload);
    rdr::MemOutStream wire(records * (payload + 64));
    for (auto _ : state) {
      wire.clear();
      Out out = makeOut(&wire);
      for (int r = 0; r < records; r++) {
        out->writeBytes(plain.data(), plain.size());
        out->flush();
      }
      rdr::MemInStream under(wire.data(), static_cast<size_t>(wire.length()));
      In in = makeIn(&under);
      for (int r = 0; r < records; r++) {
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
  mbedtls_aes_setkey_enc(&aes, k.data(), 128);
  const mbedtls_cipher_info_t* info = mbedtls_cipher_info_from_type(MBEDTLS_CIPHER_AES_128_ECB);
  for (auto _ : state) {
    for (int r = 0; r < 2 * records; r++) {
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
BENCHMARK_MAIN();
