#ifndef LIBS_RFB_SECURITY_H
#define LIBS_RFB_SECURITY_H

#include <cstddef>
#include <cstdint>

namespace rfb {

  // The bytes of a server's identity (its serialised public key), owned by
  // the security object that answers them.
  struct ByteRange {
    size_t length;
    const uint8_t* bytes;
  };

  // What protects a connection: a security type, or from version 5.0 a
  // cipher suite; id is the protocol number of either.
  class Security {
  public:
    explicit Security(int id) : id_(id) {}
    virtual ~Security() {}
    Security(const Security&) = delete;
    Security& operator=(const Security&) = delete;
    int id() const { return id_; }
    virtual bool isEncrypted() = 0;
    virtual int keyBits() = 0;
    virtual const char* name() = 0;
    virtual const char* encryptionText() = 0;
    // Empty unless the security learnt a server key.
    virtual ByteRange peerIdentity() { return ByteRange{0, nullptr}; }

  protected:
    int id_;
  };

  // The client side; the base of security types and cipher objects.
  class CSecurity : public Security {
  public:
    explicit CSecurity(int id) : Security(id) {}
  };

}

#endif
