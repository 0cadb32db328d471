#ifndef LIBS_RFB_CIPHERCORE_H
#define LIBS_RFB_CIPHERCORE_H

#include "lib1/plat/MBuf.h"
#include "libs/rfb/CipherCoreLabels.h"

#include <cstddef>
#include <cstdint>

namespace rdr { class InStream; class OutStream; }

namespace rfb {

  class CipherCoreCallback;

  // The RFB 5 key schedule behind every cipher suite: master secrets and
  // session id from the suite's shared secret, key material and digests per
  // direction, and the SetKeysNegotiate exchanges of establishment, key
  // refresh, level change and renegotiation. Written for both ends; the
  // client's cookie always comes first in what is derived.
  class CipherCore {
  public:
    enum Direction { out, in };

    CipherCore(int suite, bool isServer, CipherCoreCallback* callback);
    ~CipherCore();
    CipherCore(const CipherCore&) = delete;
    CipherCore& operator=(const CipherCore&) = delete;

    // The negotiation's randoms (this side's, the peer's) and transcript.
    void setHandshake(size_t ownLength, const uint8_t* own, size_t peerLength,
                      const uint8_t* peer, size_t transcriptLength, const uint8_t* transcript);
    void establishSharedSecret(size_t secretLength, const uint8_t* secret, size_t extraLength,
                               const uint8_t* extra);
    void keyingMaterial(plat::MBuf<unsigned char>& output, size_t length, Direction direction);
    void computeDigest(uint8_t output[32]);

    void writeKeyNegotiate(size_t cookieLength, const uint8_t* cookie, bool response);
    void writeDigest(size_t length, const uint8_t* digest, bool flush);
    // Announces new outgoing keys (with this side's new cookie, or none),
    // switches to them and proves them with a digest.
    void sendNewKeys(const uint8_t* cookie);
    void changeOutgoingLevel(int level);
    // One SetKeysNegotiate after its type: true for a level change, false
    // for a key negotiation (a digest follows).
    bool readSetKeysNegotiate(rdr::InStream& is);
    void readSecDigest(rdr::InStream& is, size_t identityLength, const uint8_t* identity);
    void initiateRenegotiation();

    bool inKeyNegotiation() const { return keyNegotiation; }
    bool peerSwitched() const { return peerSwitched_; }
    bool established() const { return !initialCookies; }
    int incomingLevel() const { return inLevel; }
    int outgoingLevel() const { return outLevel; }
    uint32_t incomingCounter() const { return inCounter; }
    uint32_t outgoingCounter() const { return outCounter; }
    const uint8_t* sessionId() const { return sessionId_.data(); }

    void saveState(rdr::OutStream& os) const;
    void restoreState(rdr::InStream& is);

  private:
    // hkdf(salt: label ‖ optional counter, ikm, info: the client's cookie
    // then the server's, then tail) into output.
    void derive(plat::MBuf<unsigned char>& output, size_t length, CipherCoreLabel label,
                const uint32_t* counter, const plat::MBuf<unsigned char>& ikm,
                const plat::MBuf<unsigned char>& ownSide, const plat::MBuf<unsigned char>& tail);
    void refreshOutgoing();
    void refreshIncoming();
    void incomingLevelChange(int level);
    void freshCookie();

    int suite;
    int hashBits;
    bool isServer;
    CipherCoreCallback* cb;
    plat::MBuf<unsigned char> ownCookie;
    plat::MBuf<unsigned char> peerCookie;
    plat::MBuf<unsigned char> ownCookieSnapshot;
    bool initialCookies;
    bool keyNegotiation;
    bool peerSwitched_;
    plat::MBuf<unsigned char> inMaster;
    plat::MBuf<unsigned char> outMaster;
    int inLevel;
    int outLevel;
    uint32_t inCounter;
    uint32_t outCounter;
    plat::MBuf<unsigned char> transcript;
    plat::MBuf<unsigned char> sessionId_;
  };

}

#endif
