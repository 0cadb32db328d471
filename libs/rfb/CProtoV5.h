#ifndef LIBS_RFB_CPROTOV5_H
#define LIBS_RFB_CPROTOV5_H

#include "libs/rfb/CMsgWriterV5.h"
#include "libs/rfb/CProto.h"
#include "libs/rfb/ConnClose.h"
#include "libs/rfb/IdList.h"
#include "libs/rfb/SecVerifier.h"
#include "libs/rfb/SuiteParamList.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace rdr { class InStreamV4; }

namespace rfb {

  class CAuth;
  class CAuthFactory;
  class CCipher;
  class CCipherFactory;

  // The server's AuthRequest names no method the client speaks.
  class NoMatchingAuthMethods : public ConnClose {
  public:
    NoMatchingAuthMethods();
  };

  // Version 5.0: framed messages from the first byte on. The security stage
  // is a cipher-suite request and selection, the suite's key exchange, the
  // switch to its keys with digests, the identity check and then
  // AuthRequests until the server sends an empty one.
  class CProtoV5 : public CProto, public SecVerifierCallback {
  public:
    enum SecState {
      SecInit, SecExchange, SecSetKeys, SecDigest, SecVerifying, AuthRequest, AuthExchange,
      PostAuth
    };
    explicit CProtoV5(CConnection* conn);
    ~CProtoV5() override;

    bool canSync() override { return true; }
    void startSecurity() override;
    bool processSecurityMsg() override { return processNormalMsg(); }
    bool processNormalMsg() override { return runFramedMessages(); }
    void authenticated() override;
    CSecurity* security() override;
    CMsgWriter* writer() override { return writer_.get(); }
    void inStreamChanged() override;
    void outStreamChanged() override;

    void cipherReady() override;
    void authDone() override;
    void writeAuthChoice(int method, bool flush);
    void verified(Connection* conn) override;

    SecState currentSecState() const { return secState; }

  private:
    // Nothing more is read while the server's identity is judged, even
    // from data that has already arrived.
    bool inputHeld() override { return secState == SecVerifying; }
    bool readMsgType();
    bool readSelection();
    bool readKeyExchange();
    bool readKeyNegotiation();
    bool readDigest();
    bool readAuthRequest();
    bool readAuthMsg();
    bool readUpdateStart();
    bool readUpdateEnd();
    void dispatchPostAuth();
    [[noreturn]] void invalidType(const char* suffix);

    std::unique_ptr<rdr::InStreamV4> framed;
    std::unique_ptr<CMsgWriterV5> writer_;
    std::unique_ptr<CCipher> cipher;
    std::unique_ptr<CAuth> auth;
    CCipherFactory* cipherFactory;
    CAuthFactory* authFactory;
    uint8_t clientRandom[32];
    SuiteParamList params;
    IdList suites;
    uint8_t flags;
    std::vector<uint32_t> authMethods;
    SecState secState;
  };

}

#endif
