/*
 * Checks which cipher suites a session offers, depending on the services at hand and on the
 * features enabled. Two stub service features hand out an identity verifier and a key getter, or
 * null, and the two cipher features under test are built on them. The stubs' own methods do
 * nothing, since only the presence of the objects matters to the offer.
 */
#include "libs/cmisc/CFeatureSecurityCiphers.h"

#include "lib2/crypto/RsaPrivateKeyGetter.h"
#include "libs/cmisc/CFeatureRsaKey.h"
#include "libs/cmisc/CFeatureSecVerify.h"
#include "libs/rfb/IdList.h"
#include "libs/rfb/SecVerifier.h"
#include "libs/vwr/CFeatureMgr.h"
#include "libs/vwr/CSession.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

  struct Verifier : rfb::SecVerifier {
    void verify(rfb::Connection*, rfb::SecVerifierCallback*) override {}
  };
  struct Keys : crypto::RsaPrivateKeyGetter {
    void getKey(crypto::RsaKeyRequestCallback*, bool) override {}
    void cancel(crypto::RsaKeyRequestCallback*) override {}
  };

  // Service features that hand out one object, or none.
  struct SecVerify : cmisc::CFeatureSecVerify {
    // A null v stands for a service that has no verifier to give.
    SecVerify(vwr::CFeatureMgr* mgr, rfb::SecVerifier* v) : CFeatureSecVerify("SecVerify", mgr), v(v) {}
    rfb::SecVerifier* getSecVerifier(vwr::CSession*) override { return v; }
    rfb::SecVerifier* v;
  };
  struct RsaKey : cmisc::CFeatureRsaKey {
    RsaKey(vwr::CFeatureMgr* mgr, crypto::RsaPrivateKeyGetter* k) : CFeatureRsaKey("RsaKey", mgr), k(k) {}
    crypto::RsaPrivateKeyGetter* getKeyGetter(vwr::CSession*) override { return k; }
    crypto::RsaPrivateKeyGetter* k;
  };

  struct Sessions {
    // Builds the service features first, because the cipher features take pointers to them, then
    // enables everything before the session joins.
    Sessions(bool withVerifier, bool withKeys)
      : secVerify(new SecVerify(&mgr, withVerifier ? &verifier : nullptr)),
        rsaKey(new RsaKey(&mgr, withKeys ? &keys : nullptr)) {
      new cmisc::CFeatureSecurityNoneCiphers(&mgr, secVerify, rsaKey);
      new cmisc::CFeatureSecurityRA4(&mgr, secVerify, rsaKey);
      mgr.enableAll(true);
      mgr.addSession(&session, true);
    }
    // The session leaves the manager while both still exist.
    ~Sessions() { mgr.addSession(&session, false); }

    // The suites the session offers over a secure transport, where every
    // kind of suite may go.
    std::vector<uint32_t> offered() {
      rfb::IdList suites;
      bool clientOrder;
      // The call also fills in clientOrder, which these tests do not look at.
      session.cipherSuites({"secureTransport"}, suites, clientOrder);
      return std::vector<uint32_t>(suites.begin(), suites.end());
    }

    Verifier verifier;
    Keys keys;
    // Declared before the features, whose constructors register with it.
    vwr::CFeatureMgr mgr;
    SecVerify* secVerify;
    RsaKey* rsaKey;
    vwr::CSession session{nullptr, nullptr, nullptr};
  };

}

TEST(CFeatureSecurityCiphers, TheSuitesFollowTheServicesAtHand) {
  struct Case {
    bool verifier, keys;
    // SecurityRA4 contributes 0x0202 and 0x0303, SecurityNoneCiphers 0x0101 and 0x0204. RA4's come
    // first although its feature is created second, so the order does not follow creation. Without
    // keys, 0x0204 drops out along with both RA4 suites.
    std::vector<uint32_t> suites; // in the default order of preference
  } cases[] = {
    {true, true, {0x0202, 0x0303, 0x0101, 0x0204}},
    // SignOnly needs no key of the client's.
    {true, false, {0x0101}},
    // Without an identity check no suite is offered.
    {false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.verifier << c.keys);
    Sessions s(c.verifier, c.keys);
    EXPECT_EQ(c.suites, s.offered());
  }
}

TEST(CFeatureSecurityCiphers, DisablingAFeatureWithdrawsItsSuites) {
  Sessions s(true, true);
  // The session already exists, so the change has to show in its next offer.
  s.mgr.enable("SecurityRA4", false);
  EXPECT_EQ((std::vector<uint32_t>{0x0101, 0x0204}), s.offered());
  s.mgr.enable("SecurityNoneCiphers", false);
  EXPECT_TRUE(s.offered().empty());
  // Enabling the feature again restores its suites in the same session, while those of the other
  // feature stay withdrawn.
  s.mgr.enable("SecurityRA4", true);
  EXPECT_EQ((std::vector<uint32_t>{0x0202, 0x0303}), s.offered());
}
