#ifndef LIBS_RFB_CCIPHER_H
#define LIBS_RFB_CCIPHER_H

#include "libs/rfb/CipherCore.h"
#include "libs/rfb/CipherCoreCallback.h"
#include "libs/rfb/Security.h"

#include <cstddef>
#include <cstdint>

namespace rdr { class InStream; }

namespace rfb {

  class CConnection;
  class CProto;
  class SecVerifier;
  class SuiteParamList;

  // The client's object for one RFB 5 cipher suite: the suite runs its key
  // exchange in processMsg and installs its record protection; the shared
  // key schedule is the embedded core, which calls back into this object.
  class CCipher : public CSecurity, public CipherCoreCallback {
  public:
    CCipher(int suite, CConnection* conn, SecVerifier* verifier);
    ~CCipher() override;

    bool isEncrypted() override;
    int keyBits() override;
    const char* name() override;
    const char* encryptionText() override;

    // The cookies and transcript of the cipher-suite negotiation.
    virtual void setHandshakeData(size_t clientRandomLength, const uint8_t* clientRandom,
                                  size_t serverRandomLength, const uint8_t* serverRandom,
                                  const SuiteParamList& params, size_t transcriptLength,
                                  const uint8_t* transcript);
    // Installs the incoming protection for the core's current incoming keys.
    virtual void applyKeys() {}
    // Runs the key exchange on what has arrived: true when it is complete.
    virtual bool processMsg() = 0;
    virtual void authenticated() {}
    // Only the current incoming level is defined here.
    void setLevel(int level) override;
    MsgWriter* msgWriter() override;

    // The suite's key exchange has run establishSharedSecret: switch the
    // outgoing keys, prove them, and let the protocol move on.
    void keysEstablished();
    virtual CProto* proto();
    CipherCore& cipherCore() { return core; }
    SecVerifier* secVerifier() const { return verifier; }

  protected:
    CConnection* conn;
    CipherCore core;
    SecVerifier* verifier;
    rdr::InStream* is;
  };

}

#endif
