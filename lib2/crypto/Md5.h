/*
 * Declares an MD5 hash for a single message: any number of updates, then one finish.
 */
#ifndef LIB2_CRYPTO_MD5_H
#define LIB2_CRYPTO_MD5_H

#include <cstddef>
#include <memory>

namespace plat { template <typename T> class MBuf; }

namespace crypto {

  class Md5 {
  public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void update(size_t length, const void* data);
    // output becomes exactly the 16 digest bytes.
    void finish(plat::MBuf<unsigned char>& output);

  private:
    // Defined in the source file, so users need no mbedtls header.
    struct Context;
    std::unique_ptr<Context> ctx;
  };

}

#endif
