#ifndef TESTS_LIB2_CRYPTO_RSATESTUTIL_H
#define TESTS_LIB2_CRYPTO_RSATESTUTIL_H

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/Hex.h"
#include "lib1/plat/Time.h"
#include "lib1/plat/TimerManager.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "lib2/crypto/RsaPrivateKey.h"
#include "lib2/crypto/RsaPrivateKeyGetter.h"
#include "tests/lib1/rdr/ScriptedInStream.h"
#include "tests/support/Failure.h"
#include "tests/support/RsaTestKeys.h"

#include <gtest/gtest.h>
#include <mbedtls/rsa.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rsatest {

  inline std::string fromHex(const char* hex) {
    plat::MBuf<unsigned char> bin;
    if (!plat::hexToBin(hex, bin)) throw std::invalid_argument("bad hex");
    return std::string(reinterpret_cast<const char*>(bin.data()), bin.length());
  }

  inline void loadKey(crypto::RsaPrivateKey& key, const char* hex) {
    std::string bytes = fromHex(hex);
    rdr::MemInStream in(bytes.data(), bytes.size());
    if (!key.read(in)) throw std::runtime_error("incomplete test key");
  }

  // What a writer puts on a stream, as bytes.
  inline std::string written(const std::function<void(rdr::OutStream&)>& write) {
    rdr::MemOutStream out;
    write(out);
    return std::string(reinterpret_cast<const char*>(out.data()), out.length());
  }

  using zortest::failure;

  // Feeds bytes one at a time to a reader step until it answers true;
  // before the last byte every call must end without a result (false, or
  // BlockException while fewer than blockBefore bytes are in). Answers
  // how many calls ran.
  inline int feedByteByByte(const std::string& bytes, int blockBefore,
                            const std::function<bool(rdr::InStream&)>& step) {
    ScriptedInStream in(4096);
    int calls = 0;
    for (size_t fed = 0;; ) {
      calls++;
      bool done = false;
      try {
        done = step(in);
      } catch (rdr::BlockException&) {
        EXPECT_LT(static_cast<int>(in.pos()), blockBefore) << "after " << fed << " bytes";
      }
      if (done) {
        EXPECT_EQ(bytes.size(), fed);
        return calls;
      }
      if (fed == bytes.size()) {
        ADD_FAILURE() << "no result after the last byte";
        return calls;
      }
      in.feed(bytes.substr(fed++, 1));
    }
  }

  // A key request that keeps the private form of the key it gets and
  // notes its name in an event list when given one.
  struct KeyCatcher : crypto::RsaKeyRequestCallback {
    explicit KeyCatcher(const char* name = "got", std::vector<std::string>* events = nullptr)
      : name(name), events(events) {}
    void gotKey(crypto::RsaPrivateKey* key) override {
      calls++;
      form = written([&](rdr::OutStream& os) { key->write(os); });
      if (events) events->push_back(name);
    }
    std::string name;
    std::vector<std::string>* events;
    int calls = 0;
    std::string form;
  };

  // Runs the thread's timers, waiting between them as an event loop does,
  // until done answers true, or without done until no timer is left.
  inline void runTimers(plat::TimerManager& timers, const std::function<bool()>& done = nullptr) {
    while (!done || !done()) {
      int wait = timers.processTimers();
      if (wait < 0) {
        if (done) ADD_FAILURE() << "no timer left to wait for";
        return;
      }
      if (wait > 0) plat::sleepMs(wait);
    }
  }

  // Sets RsaModulusBits for one test.
  class ModulusBits {
  public:
    explicit ModulusBits(int bits) : param(plat::Configuration::global()->get("RsaModulusBits")) {
      param->setInt(bits, 50);
    }
    ~ModulusBits() { param->resetToDefault(); }

  private:
    plat::ConfigParameter* param;
  };

  // An mbedtls context of its own over a key's private form, for checks
  // that do not go through the code under test.
  class MbedKey {
  public:
    explicit MbedKey(const std::string& privateForm) {
      mbedtls_rsa_init(&ctx, MBEDTLS_RSA_PKCS_V15, MBEDTLS_MD_NONE);
      const auto* p = reinterpret_cast<const unsigned char*>(privateForm.data());
      int bits = p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
      size_t n = (bits + 7) / 8, h = ((bits + 1) / 2 + 7) / 8;
      if (privateForm.size() != 4 + 3 * n + 5 * h) throw std::invalid_argument("bad key form");
      p += 4;
      for (mbedtls_mpi* x : {&ctx.N, &ctx.E, &ctx.D, &ctx.P, &ctx.Q, &ctx.DP, &ctx.DQ, &ctx.QP}) {
        size_t len = x == &ctx.N || x == &ctx.E || x == &ctx.D ? n : h;
        mbedtls_mpi_read_binary(x, p, len);
        p += len;
      }
      ctx.len = n;
    }
    ~MbedKey() { mbedtls_rsa_free(&ctx); }
    MbedKey(const MbedKey&) = delete;
    MbedKey& operator=(const MbedKey&) = delete;

    mbedtls_rsa_context ctx;
  };

  // A deterministic random source for mbedtls calls made by the tests.
  inline int testRandom(void*, unsigned char* out, size_t len) {
    static unsigned char next = 1;
    for (size_t i = 0; i < len; i++) out[i] = next++ | 1;
    return 0;
  }

}

#endif
