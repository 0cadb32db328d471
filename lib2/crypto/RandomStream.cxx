/*
 * Serves random bytes as an input stream from one generator shared by the process and seeded on
 * first use. A stream locks the generator's mutex when built, refills through overrun, and wipes
 * its buffer before unlocking. The plat random source and the mbedtls callback draw through such
 * streams too. An installed block source replaces only the output; the generator is still created,
 * because its mutex does the locking.
 */
#include "lib2/crypto/RandomStream.h"

#include "lib1/plat/MBuf.h"
#include "lib1/plat/Mutex.h"
#include "lib1/plat/Random.h"
#include "lib2/crypto/HmacDrbg.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {

  struct Generator {
    plat::Mutex mutex;
    crypto::HmacDrbg drbg;
  };

  std::mutex instantiation;
  // Lives until the process ends: a stream may still be in use while
  // static objects are destroyed.
  Generator* generator = nullptr;
  std::atomic<crypto::BlockSource> blockSource{nullptr};

  // The pointer is set only after seeding succeeds, so a failed first call leaves it null and the
  // next call tries again.
  Generator* getGenerator() {
    std::lock_guard<std::mutex> lock(instantiation);
    if (!generator) {
      std::unique_ptr<Generator> g(new Generator);
      uint8_t entropy[32];
      try {
        plat::systemRandom(entropy, sizeof(entropy));
      } catch (plat::Exception& e) {
        throw plat::ExceptionFmt("Random initialisation failed: %s", e.str());
      }
      g->drbg.instantiate(entropy, sizeof(entropy));
      plat::wipe(entropy, sizeof(entropy));
      generator = g.release();
    }
    return generator;
  }

  // Temporary names and other plat users draw from this generator too.
  void fillFromRandomStream(void* buf, size_t len) {
    crypto::RandomStream rs;
    crypto::RandomStream::readRandom(rs, buf, len);
  }

  struct InstallRandomSource {
    InstallRandomSource() { plat::setRandomSource(fillFromRandomStream); }
  } installRandomSource;

}

namespace crypto {

  RandomStream::RandomStream() : mutex(nullptr) {
    Generator* g = getGenerator();
    mutex = &g->mutex;
    mutex->lock();
    rewindable = false;
    try {
      overrun(sizeof(buf));
    } catch (...) {
      // A constructor that throws gets no destructor call, so the lock is released here.
      mutex->unlock();
      throw;
    }
  }

  RandomStream::~RandomStream() {
    plat::wipe(buf, sizeof(buf));
    mutex->unlock();
  }

  bool RandomStream::overrun(int itemSize) {
    if (itemSize > static_cast<int>(sizeof(buf))) throw plat::Exception("item size too large");
    BlockSource source = blockSource.load();
    if (source) source(buf);
    else generator->drbg.generate(buf);
    // Unread bytes are dropped: a 4-byte item with 2 bytes left comes wholly from the new block.
    ptr = checkpointPtr = buf;
    end = buf + sizeof(buf);
    return true;
  }

  void RandomStream::readRandom(rdr::InStream& is, void* out, size_t len) {
    uint8_t* p = static_cast<uint8_t*>(out);
    while (len > 0) {
      if (is.avail() == 0) is.check(true, 1);
      // From a fresh stream, 40 bytes are taken as 16, 16 and 8.
      size_t n = std::min(is.avail(), len);
      memcpy(p, is.getPtr(), n);
      is.setPtr(is.getPtr() + n);
      p += n;
      len -= n;
    }
  }

  void setBlockSource(BlockSource source) { blockSource.store(source); }

  int mbedtlsRandom(void* source, unsigned char* output, size_t len) {
    try {
      if (source) {
        RandomStream::readRandom(*static_cast<rdr::InStream*>(source), output, len);
      } else {
        RandomStream rs;
        RandomStream::readRandom(rs, output, len);
      }
      return 0;
    } catch (plat::Exception&) {
      // mbedtls is C code, so the exception becomes a return code here.
      return -0x3C;
    }
  }

}
