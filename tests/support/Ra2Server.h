#ifndef TESTS_SUPPORT_RA2SERVER_H
#define TESTS_SUPPORT_RA2SERVER_H

#include "tests/support/WireWriter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zortest {

// mbedtls's random callback, from the system's source.
int testRandom(void* unused, unsigned char* out, size_t n);

// One direction of AES-EAX records (u16 length, payload, 16-byte tag; the
// length bytes authenticated, a little-endian record count as the nonce),
// written from the EAX definition over mbedtls's AES and CMAC.
class EaxRecords {
public:
  // Restarts the record count.
  void setKey(const Bytes& key);
  bool keyed() const { return !key_.empty(); }
  // Payload cut into records of at most 4096 bytes.
  Bytes seal(const Bytes& plain);
  // False when the tag does not verify; body is decrypted in place.
  bool open(const uint8_t header[2], Bytes& body, const uint8_t tag[16]);

private:
  void eax(const uint8_t header[2], Bytes& data, bool encrypt, uint8_t tag[16]);
  Bytes key_;
  uint8_t counter_[16] = {};
};

// The server's end of the RA2 key exchange or of the S3 exchange, and of
// the records that follow, over a blocking reader and a writer of the
// connection.
class Ra2Server {
public:
  using Read = std::function<bool(void* buf, size_t n)>;
  using Write = std::function<void(const Bytes& bytes)>;

  // type: an RA2, SSO or Ticket number (the key size follows from it).
  // badNonce sends the client a block with broken padding.
  Ra2Server(int type, Read read, Write write, bool badNonce = false);
  ~Ra2Server();

  // Messages 1 to 6; false, with the reason in error(), when the client
  // went or broke the exchange.
  bool exchange();
  // S3: our key and a challenge; the client's response checked against id
  // and secret (matched); our status and proof (a wrong one with
  // badProof); the client's go-ahead byte, which must be 0; then the
  // records' keys.
  bool exchangeS3(const Bytes& id, const Bytes& secret, uint8_t status, bool badProof,
                  bool& matched);
  // The re-keying of RA2r: the client's nonce, ours (with trailing in its
  // record), then new keys.
  bool rekey(const Bytes& trailing = Bytes());

  // Reads n bytes of record payload; false when the client went or a tag
  // did not verify.
  bool read(void* buf, size_t n);
  // Payload of a record read that read has not handed out yet.
  bool holdsUnread() const { return !pending_.empty(); }
  Bytes seal(const Bytes& plain) { return out_.seal(plain); }
  const std::string& error() const { return error_; }
  size_t keySize() const { return keySize_; }

private:
  bool fail(const std::string& text);
  // A u16 length and an RSA block under our key, decrypted.
  bool readBlock(const char* what, Bytes& plain);
  Bytes hash(const Bytes& a, const Bytes& b) const;
  static Bytes sha1(std::initializer_list<const Bytes*> parts);
  void setKeys(const Bytes& clientNonce, const Bytes& serverNonce);

  struct Keys;
  std::unique_ptr<Keys> keys_;
  Read readRaw_;
  Write write_;
  bool badNonce_;
  size_t keySize_;
  EaxRecords in_;
  EaxRecords out_;
  Bytes pending_;
  std::string error_;
};

} // namespace zortest

#endif
