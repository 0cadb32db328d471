#ifndef LIBS_RFBSEC_CIPHERAESGCMBASE_H
#define LIBS_RFBSEC_CIPHERAESGCMBASE_H

#include "lib2/crypto/TaggedInStream.h"
#include "lib2/crypto/TaggedOutStream.h"
#include "libs/rfb/CipherCore.h"

#include <memory>

namespace rdr { class InStream; class OutStream; }
namespace rfb { class Connection; }

namespace rfbsec {

  // The record layer of the RA4 cipher objects: one record stream per
  // direction, stacked directly on the connection's transport streams and
  // keyed from the cipher core whenever it announces new keys.
  class CipherAesGcmBase : public crypto::TaggedInStream::Callback {
  public:
    enum Kind { none = 0, aesGcm = 1, hmacSha1 = 2 };
    explicit CipherAesGcmBase(rfb::Connection* conn);
    ~CipherAesGcmBase() override;
    CipherAesGcmBase(const CipherAesGcmBase&) = delete;
    CipherAesGcmBase& operator=(const CipherAesGcmBase&) = delete;

    // Resumes reading after each record, so that plain text already
    // decrypted into the stream is read even when no bytes arrive.
    void recordDone(crypto::TaggedInStream* stream) override;

    // Called when the core announces new outgoing keys, and when the
    // incoming keys change.
    virtual void newOutgoingKeys(rfb::CipherCore& core) = 0;
    virtual void newIncomingKeys(rfb::CipherCore& core) = 0;

    crypto::TaggedInStream* inStream() const { return in.get(); }
    crypto::TaggedOutStream* outStream() const { return out.get(); }
    Kind inKind() const { return inKind_; }
    Kind outKind() const { return outKind_; }

  protected:
    // Keys the direction's stream of that kind with keyBytes of key and the
    // rest of the material as nonce or counter, replacing a stream of the
    // other kind. Outgoing records in progress are sealed under the old key
    // first.
    void newOutgoing(Kind kind, int keyBytes, int ivBytes, rfb::CipherCore& core);
    void newIncoming(Kind kind, int keyBytes, int ivBytes, rfb::CipherCore& core);
    void saveStreams(rdr::OutStream& os) const;
    void restoreStreams(rdr::InStream& is);

  private:
    void install(Kind kind, bool outgoing);

    rfb::Connection* conn;
    rdr::InStream* transportIn;
    rdr::OutStream* transportOut;
    std::unique_ptr<crypto::TaggedInStream> in;
    std::unique_ptr<crypto::TaggedOutStream> out;
    Kind inKind_;
    Kind outKind_;
  };

  // Suites 0x0202 and 0x0303: AES-GCM both ways with the suite's key size.
  class CipherAesGcm : public CipherAesGcmBase {
  public:
    CipherAesGcm(int suite, rfb::Connection* conn);
    void newOutgoingKeys(rfb::CipherCore& core) override;
    void newIncomingKeys(rfb::CipherCore& core) override;
    void saveState(rdr::OutStream& os) const;
    void restoreState(rdr::InStream& is);

  private:
    int keyBytes;
  };

  // Suite 0x0204: level 1 is AES-GCM-128, level 2 HMAC-SHA1 integrity only.
  class CipherAesGcmHmacSha1 : public CipherAesGcmBase {
  public:
    explicit CipherAesGcmHmacSha1(rfb::Connection* conn);
    void newOutgoingKeys(rfb::CipherCore& core) override;
    void newIncomingKeys(rfb::CipherCore& core) override;
    void saveState(rdr::OutStream& os) const;
    void restoreState(rdr::InStream& is);
  };

}

#endif
