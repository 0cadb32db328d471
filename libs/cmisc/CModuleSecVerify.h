#ifndef LIBS_CMISC_CMODULESECVERIFY_H
#define LIBS_CMISC_CMODULESECVERIFY_H

#include "lib1/plat/String.h"
#include "lib2/crypto/PublicKeyHash.h"
#include "libs/rfb/SecVerifier.h"
#include "libs/vwr/CModule.h"

#include <memory>

namespace qnutil { class IdStore; }
namespace rfb {
  class ConnClose;
  class Security;
}

namespace cmisc {

  // A session's identity check: compares the server's identity with the one
  // expected of it, decides whether an unencrypted channel needs consent,
  // and approves, refuses or asks the user through the question window.
  // Remembers per server, in the "<server>/extra" entry of the identity
  // store, the security number last accepted and the do-not-warn flag.
  class CModuleSecVerify : public vwr::CModule, public rfb::SecVerifier {
  public:
    enum IdResult {
      IdMatch = 0,
      IdUnknown = 1,
      IdDuplicate = 2,
      IdMismatch = 3,
      IdGone = 4,
      IdArd = 6,
    };
    enum EncResult { EncEncrypted = 0, EncAsk = 1, EncAccepted = 2 };

    // The question window.
    class Dlg {
    public:
      // Texts may be null; the window keeps copies. It answers through
      // userAnswered.
      virtual void ask(int identityResult, int encryptionResult, const char* signature,
                       const char* catchphrase, const char* serverName,
                       const char* matchingName) = 0;
      virtual ~Dlg() {}
    };

    // store: the session's identity store; null behaves as an empty one.
    CModuleSecVerify(vwr::CSession* session, qnutil::IdStore* store);
    ~CModuleSecVerify() override;

    void verify(rfb::Connection* conn, rfb::SecVerifierCallback* callback) override;
    void cancel(rfb::SecVerifierCallback* callback) override;
    void userAnswered(bool accept, bool doNotWarn);
    void connectionChanged(vwr::CConn* conn, bool opened) override;

    Dlg* dlg;
    qnutil::IdStore* store;
    rfb::SecVerifierCallback* callback;
    int identityResult;
    int encryptionResult;
    std::unique_ptr<crypto::PublicKeyHash> keyHash;
    plat::String matchingName;
    int rememberedType;
    bool doNotWarn;
    bool acceptedUnencrypted;

  protected:
    // The current connection's security object and peer text, and closing
    // it; a test stands in for the connection here.
    virtual rfb::Security* security();
    virtual plat::String serverName();
    virtual void closeConnection(const rfb::ConnClose& reason);

  private:
    int checkIdentity();
    int checkEncryption();
    void readExtra();
    void writeExtra();
    void storeSet(const char* name, const plat::MBuf<unsigned char>& value);
    void resume();
    plat::String extraName();
  };

}

#endif
