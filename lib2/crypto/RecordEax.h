#ifndef LIB2_CRYPTO_RECORDEAX_H
#define LIB2_CRYPTO_RECORDEAX_H

#include <cstdint>
#include <memory>

namespace plat { template <class T> class MBuf; }
namespace rdr { class InStream; class OutStream; }

namespace crypto {

  struct EaxContext;

  // The keyed state of one direction of AES-EAX record protection: the
  // nonce of the next record (a little-endian record count) and the EAX
  // context.
  class RecordEax {
  public:
    RecordEax();
    ~RecordEax();

    void setKey(const plat::MBuf<unsigned char>& key);
    // Starts a record under the next nonce, authenticating its length bytes.
    void begin(const uint8_t* header);
    EaxContext& context() { return *ctx; }

    void saveState(rdr::OutStream& os) const;
    void restoreState(rdr::InStream& is);

  private:
    uint8_t counter_[16];
    std::unique_ptr<EaxContext> ctx;
  };

}

#endif
