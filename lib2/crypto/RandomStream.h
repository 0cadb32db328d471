#ifndef LIB2_CRYPTO_RANDOMSTREAM_H
#define LIB2_CRYPTO_RANDOMSTREAM_H

#include "lib1/rdr/InStream.h"

namespace plat { class Mutex; }

namespace crypto {

  // Fresh random bytes from the process-wide generator, 16 per refill. The
  // object holds the generator's recursive mutex for its whole life, so
  // create it around one operation and let it go before returning to the
  // event loop. Runs longer than 16 bytes are read piece by piece
  // (readRandom), never as one item.
  class RandomStream : public rdr::InStream {
  public:
    RandomStream();
    ~RandomStream() override;
    RandomStream(const RandomStream&) = delete;
    RandomStream& operator=(const RandomStream&) = delete;

    int pos() override { return 0; }

    // Fills len bytes from a random stream, piece by piece.
    static void readRandom(rdr::InStream& is, void* buf, size_t len);

  protected:
    bool overrun(int itemSize) override;

  private:
    plat::Mutex* mutex;
    uint8_t buf[16];
  };

  // The random-number callback handed to mbedtls: source is a random
  // stream, or null for one made for the call. Returns 0, or -0x3C (a
  // failed entropy source) when reading fails.
  int mbedtlsRandom(void* source, unsigned char* output, size_t len);

  // Where random streams take their 16-byte blocks: the process-wide
  // generator, seeded from the system, unless a test that must replay a
  // recorded exchange installs a seeded one of its own. Null restores the
  // generator.
  typedef void (*BlockSource)(uint8_t out[16]);
  void setBlockSource(BlockSource source);

}

#endif
