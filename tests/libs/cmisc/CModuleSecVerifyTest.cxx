/*
 * Checks how the verifier decides over a server's identity and encryption: pass silently, put one
 * question, or refuse. TestVerifier is verifier, dialog and callback at once, so a test sets a
 * FakeSecurity with serve(), calls check(), and reads what was recorded in questions, closes and
 * verifiedCount; a question stays open until userAnswered(). Decisions draw on the session's
 * options and on a FileIdStore, which keeps the identity under the peer's name and a short record
 * under that name plus "/extra". Reconnections and incoming sessions follow rules of their own,
 * switched by flags on the session.
 */
#include "libs/cmisc/CModuleSecVerify.h"

#include "lib2/crypto/PublicKeyHash.h"
#include "lib2/qnutil/FileIdStore.h"
#include "libs/rfb/ConnClose.h"
#include "libs/rfb/Security.h"
#include "libs/vwr/CSession.h"
#include "tests/libs/vwr/SessionHarness.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

  using Bytes = std::vector<unsigned char>;
  using V = cmisc::CModuleSecVerify;

  const char* const peer = "host.example:5900";
  const Bytes keyA{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const Bytes keyB{11, 12, 13, 14, 15, 16, 17, 18};

  plat::MBuf<unsigned char> mbuf(const Bytes& b) {
    return plat::MBuf<unsigned char>(b.data(), static_cast<int>(b.size()));
  }

  class FakeSecurity : public rfb::CSecurity {
  public:
    FakeSecurity(int id, bool encrypted, Bytes identity)
      : rfb::CSecurity(id), encrypted(encrypted), identity(std::move(identity)) {}
    bool isEncrypted() override { return encrypted; }
    int keyBits() override { return encrypted ? 128 : 0; }
    const char* name() override { return "Fake"; }
    const char* encryptionText() override { return "fake"; }
    rfb::ByteRange peerIdentity() override { return rfb::ByteRange{identity.size(), identity.data()}; }
    bool encrypted;
    Bytes identity;
  };

  struct Question {
    int identity, encryption;
    std::string signature, catchphrase, serverName, matching;
  };

  // The connection is stood in for: its security object, its peer text and
  // the closes it receives.
  class TestVerifier : public V, public V::Dlg, public rfb::SecVerifierCallback {
  public:
    TestVerifier(vwr::CSession* s, qnutil::IdStore* store) : V(s, store) { dlg = this; }
    void ask(int id, int enc, const char* sig, const char* phrase, const char* name,
             const char* matching) override {
      // Null and empty text are told apart, since a null signature or phrase is itself a result
      // the table checks.
      auto text = [](const char* t) { return std::string(t ? t : "<null>"); };
      questions.push_back({id, enc, text(sig), text(phrase), text(name), text(matching)});
    }
    void verified(rfb::Connection*) override { verifiedCount++; }
    rfb::Security* security() override { return fake.get(); }
    plat::String serverName() override { return plat::String(peer); }
    void closeConnection(const rfb::ConnClose& reason) override { closes.push_back(reason); }
    void check() { verify(nullptr, this); }

    std::unique_ptr<FakeSecurity> fake;
    std::vector<Question> questions;
    std::vector<rfb::ConnClose> closes;
    int verifiedCount = 0;
  };

  class SecVerify : public vwrtest::LiveSession {
  protected:
    SecVerify() : store(dir.at("identities").c_str()), verifier(&session, &store) {
      session.options.verifyId.setParam("2", 50);
      session.options.warnUnencrypted.setParam("1", 50);
    }
    void serve(int id, bool encrypted, const Bytes& identity) {
      verifier.fake.reset(new FakeSecurity(id, encrypted, identity));
    }
    // Returns the single byte 99 for a missing entry, a value none of the tests store, so absent
    // and empty stay distinct.
    Bytes stored(const std::string& name) {
      plat::MBuf<unsigned char> out;
      if (!store.get(name.c_str(), out)) return {99};
      return Bytes(out.data(), out.data() + out.length());
    }
    std::string extra() { return std::string(peer) + "/extra"; }

    // Order matters: the store is built from a path inside dir and the verifier is given the
    // store, so they are created in this order and destroyed in reverse.
    zortest::ScratchDir dir;
    qnutil::FileIdStore store;
    TestVerifier verifier;
  };

  // One row: options, store contents and server, then the question expected. The key "@extra" is
  // replaced by the peer's extra name. With identityResult -1 the two fields after it are not
  // looked at.
  struct Case {
    const char* what;
    int verifyId;
    std::vector<std::pair<std::string, Bytes>> entries;
    Bytes idHash;
    Bytes identity;
    bool encrypted;
    int type;
    bool warnUnencrypted;
    // -1: passes silently
    int identityResult;
    int encryptionResult;
    const char* matching;
  };

  TEST_F(SecVerify, ResultsOverOptionsStoreAndPeer) {
    plat::MBuf<unsigned char> hashA;
    {
      crypto::PublicKeyHash h(keyA.size(), keyA.data());
      hashA.assign(h.digest().data(), 8);
    }
    Bytes idHashA(hashA.data(), hashA.data() + 8);
    // An extra record is two bytes here, the security type and the do-not-warn flag: {2, 1}
    // silences the warning for type 2, {16, 1} does not, and the three bytes {2, 1, 0} count as no
    // record. The last row passes although keyB is stored, because a matching IdHash settles the
    // identity. VerifyId 0 ignores the changed key, yet the missing encryption still raises a
    // question.
    const std::vector<Case> cases = {
      {"unknown server, encrypted", 2, {}, {}, keyA, true, 5, true, V::IdUnknown, V::EncEncrypted, "<null>"},
      {"known server", 2, {{peer, keyA}}, {}, keyA, true, 5, true, -1, 0, nullptr},
      {"duplicate names the other entry", 2, {{"other:1", keyA}}, {}, keyA, true, 5, true,
       V::IdDuplicate, V::EncEncrypted, "other:1"},
      {"changed identity", 2, {{peer, keyB}}, {}, keyA, true, 5, true, V::IdMismatch, V::EncEncrypted, "<null>"},
      {"vanished identity", 2, {{peer, keyB}}, {}, {}, true, 5, true, V::IdGone, V::EncEncrypted, "<null>"},
      {"unknown server without identity", 2, {}, {}, {}, true, 5, true, -1, 0, nullptr},
      {"Apple Remote Desktop", 2, {}, {}, {}, false, 30, true, V::IdArd, V::EncAccepted, "<null>"},
      {"VerifyId 0 still asks for consent", 0, {{peer, keyB}}, {}, keyA, false, 2, true, V::IdMatch, V::EncAsk, "<null>"},
      {"VerifyId 1, unknown server", 1, {}, {}, keyA, true, 5, true, -1, 0, nullptr},
      {"VerifyId 1, changed identity", 1, {{peer, keyB}}, {}, keyA, true, 5, true, V::IdMismatch, V::EncEncrypted, "<null>"},
      {"unencrypted, warning off", 2, {}, {}, {}, false, 2, false, -1, 0, nullptr},
      {"unencrypted, warned", 2, {}, {}, {}, false, 2, true, V::IdMatch, V::EncAsk, "<null>"},
      {"remembered do-not-warn", 2, {{"@extra", {2, 1}}}, {}, {}, false, 2, true, -1, 0, nullptr},
      {"do-not-warn of another type", 2, {{"@extra", {16, 1}}}, {}, {}, false, 2, true, V::IdMatch, V::EncAsk, "<null>"},
      {"malformed record reads as absent", 2, {{"@extra", {2, 1, 0}}}, {}, {}, false, 2, true, V::IdMatch, V::EncAsk, "<null>"},
      {"IdHash matches", 2, {{peer, keyB}}, idHashA, keyA, true, 5, true, -1, 0, nullptr},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // Each row gets its own store and verifier, as an identity left by one row would turn the
      // next server from unknown to known.
      zortest::ScratchDir fresh;
      qnutil::FileIdStore caseStore(fresh.at("identities").c_str());
      TestVerifier v(&session, &caseStore);
      for (const auto& e : c.entries)
        caseStore.set(e.first == "@extra" ? extra().c_str() : e.first.c_str(), mbuf(e.second));
      session.options.verifyId.setParam(std::to_string(c.verifyId).c_str(), 50);
      // The options belong to the shared session, so every row sets all three; zero bytes of hash
      // count as none set.
      session.options.idHash.setData(static_cast<int>(c.idHash.size()), c.idHash.data(), 50);
      session.options.warnUnencrypted.setParam(c.warnUnencrypted ? "1" : "0", 50);
      v.fake.reset(new FakeSecurity(c.type, c.encrypted, c.identity));
      v.check();
      if (c.identityResult < 0) {
        EXPECT_EQ(1, v.verifiedCount);
        EXPECT_TRUE(v.questions.empty());
        continue;
      }
      EXPECT_EQ(0, v.verifiedCount);
      ASSERT_EQ(1u, v.questions.size());
      EXPECT_EQ(c.identityResult, v.questions[0].identity);
      EXPECT_EQ(c.encryptionResult, v.questions[0].encryption);
      EXPECT_EQ(peer, v.questions[0].serverName);
      EXPECT_EQ(c.matching, v.questions[0].matching);
      // Signature and phrase are shown only for an identity that was checked: a vanished identity
      // has nothing to show, and VerifyId 0 leaves both null although keyA is present.
      bool shown = !c.identity.empty() && c.verifyId != 0;
      EXPECT_EQ(!shown, v.questions[0].signature == "<null>");
      EXPECT_EQ(!shown, v.questions[0].catchphrase == "<null>");
    }
  }

  TEST_F(SecVerify, IdHashOtherThanEightMatchingBytesIsRefused) {
    crypto::PublicKeyHash h(keyA.size(), keyA.data());
    // Nine bytes are kept so that the loop can try 7, 9 and 8 of them; the wrong lengths fail
    // although their bytes agree with the digest.
    Bytes digest(h.digest().data(), h.digest().data() + 9);
    for (const Bytes& idHash : {Bytes(digest.begin(), digest.begin() + 7), digest,
                                Bytes(digest.begin(), digest.begin() + 8)}) {
      session.options.idHash.setData(static_cast<int>(idHash.size()), idHash.data(), 50);
      // The 8 right bytes fail only because the server shows no identity.
      serve(5, true, idHash.size() == 8 ? Bytes{} : keyA);
      try {
        verifier.check();
        ADD_FAILURE() << idHash.size();
      } catch (rfb::BadIdException& e) {
        EXPECT_STREQ("Zor Server signature was mismatched.", e.str());
      }
    }
    EXPECT_EQ(0, verifier.verifiedCount);
  }

  TEST_F(SecVerify, AcceptingStoresTheIdentityAndTheRecord) {
    serve(2, false, keyA);
    verifier.check();
    ASSERT_EQ(1u, verifier.questions.size());
    EXPECT_EQ(V::IdUnknown, verifier.questions[0].identity);
    EXPECT_EQ(V::EncAsk, verifier.questions[0].encryption);
    // The first argument accepts, the second asks not to be warned again and becomes byte 1 of the
    // record, hence {2, 1}.
    verifier.userAnswered(true, true);
    EXPECT_EQ(1, verifier.verifiedCount);
    EXPECT_EQ(keyA, stored(peer));
    EXPECT_EQ((Bytes{2, 1}), stored(extra()));
    EXPECT_TRUE(verifier.acceptedUnencrypted);
    EXPECT_EQ(keyA, Bytes(session.options.identity.data(),
                          session.options.identity.data() + session.options.identity.length()));
  }

  // Security types fit in byte 0, cipher suites in two more bytes; a number
  // beyond 16 bits is stored as 0.
  TEST_F(SecVerify, RecordLengthFollowsTheSecurityNumber) {
    // With the warning off the check passes by itself and writes the record at once, so no answer
    // is needed between rows.
    session.options.warnUnencrypted.setParam("0", 50);
    const struct {
      int id;
      // Byte 1 is the flag, 0 here, and a wider number follows high byte first: 0x0102 is stored
      // as 0, 0, 1, 2, while 255 still fits in byte 0 and needs two bytes in all.
      Bytes record;
    } cases[] = {
      {255, {255, 0}},
      {256, {0, 0, 1, 0}},
      {0x0102, {0, 0, 1, 2}},
      {65535, {0, 0, 255, 255}},
      {65536, {0, 0}},
      {0x7fffffff, {0, 0}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.id);
      serve(c.id, false, {});
      verifier.check();
      EXPECT_EQ(c.record, stored(extra()));
    }
    EXPECT_EQ(6, verifier.verifiedCount);
  }

  TEST_F(SecVerify, AppleRemoteDesktopPassesOnceAcceptedForGood) {
    serve(30, false, {});
    verifier.check();
    // Accepted without the flag, so {30, 0} is stored and the next check asks again; only {30, 1}
    // lets the third one through. Two answers and one silent pass make the count of 3.
    verifier.userAnswered(true, false);
    EXPECT_EQ((Bytes{30, 0}), stored(extra()));
    verifier.check();
    ASSERT_EQ(2u, verifier.questions.size());
    EXPECT_EQ(V::IdArd, verifier.questions[1].identity);
    verifier.userAnswered(true, true);
    EXPECT_EQ((Bytes{30, 1}), stored(extra()));
    verifier.check();
    EXPECT_EQ(2u, verifier.questions.size());
    EXPECT_EQ(3, verifier.verifiedCount);
  }

  TEST_F(SecVerify, AcceptedVanishedIdentityLeavesTheStore) {
    store.set(peer, mbuf(keyA));
    serve(5, true, {});
    verifier.check();
    ASSERT_EQ(1u, verifier.questions.size());
    EXPECT_EQ(V::IdGone, verifier.questions[0].identity);
    // Accepting that the identity is gone removes the stored key, which leaves the case of an
    // unknown server without identity, one that passes silently in the table above.
    verifier.userAnswered(true, false);
    EXPECT_EQ(Bytes{99}, stored(peer));
  }

  TEST_F(SecVerify, RefusalClosesWithoutAlert) {
    serve(2, false, {});
    verifier.check();
    // The do-not-warn flag goes in with a refusal and must be dropped, as the missing extra record
    // at the end shows.
    verifier.userAnswered(false, true);
    ASSERT_EQ(1u, verifier.closes.size());
    EXPECT_EQ(0, verifier.closes[0].reason);
    EXPECT_STREQ("RefuseUnencrypted", verifier.closes[0].typeName());
    EXPECT_STREQ("Refusing unencrypted connection.", verifier.closes[0].str());
    serve(5, true, keyA);
    verifier.check();
    verifier.userAnswered(false, false);
    ASSERT_EQ(2u, verifier.closes.size());
    EXPECT_STREQ("BadId", verifier.closes[1].typeName());
    EXPECT_EQ(0, verifier.verifiedCount);
    EXPECT_EQ(Bytes{99}, stored(extra()));
  }

  TEST_F(SecVerify, ReconnectionNeverAsks) {
    // After a first connection nobody is asked: the same doubts are thrown as closes with reason
    // 1, where a refusal by the user closes with reason 0.
    session.connectedOnce = true;
    struct Row { Bytes identity; bool encrypted; const char* type; const char* text; };
    for (const Row& r : {Row{keyA, true, "BadId", "Zor Server signature has changed."},
                         Row{{}, false, "RefuseUnencrypted", "Refusing unencrypted connection."}}) {
      serve(2, r.encrypted, r.identity);
      try {
        verifier.check();
        ADD_FAILURE() << r.type;
      } catch (rfb::ConnClose& e) {
        EXPECT_STREQ(r.type, e.typeName());
        EXPECT_STREQ(r.text, e.str());
        EXPECT_EQ(1, e.reason);
      }
    }
    EXPECT_TRUE(verifier.questions.empty());
  }

  TEST_F(SecVerify, ConsentHoldsForTheReconnection) {
    serve(2, false, {});
    verifier.check();
    // Consent is given without the lasting flag, so the second pass cannot come from a do-not-warn
    // record. Without this consent the same server is refused on reconnection, as
    // ReconnectionNeverAsks shows.
    verifier.userAnswered(true, false);
    session.connectedOnce = true;
    verifier.connectionChanged(nullptr, false);
    verifier.check();
    EXPECT_EQ(2, verifier.verifiedCount);
    EXPECT_EQ(1u, verifier.questions.size());
  }

  TEST_F(SecVerify, IncomingConnectionPassesUnrecorded) {
    session.incoming = true;
    serve(2, false, keyA);
    verifier.check();
    EXPECT_EQ(1, verifier.verifiedCount);
    EXPECT_EQ(Bytes{99}, stored(extra()));
    session.incoming = false;
  }

  TEST_F(SecVerify, NoWindowIsAnError) {
    verifier.dlg = nullptr;
    serve(2, false, {});
    try {
      verifier.check();
      ADD_FAILURE();
    } catch (plat::Exception& e) {
      EXPECT_STREQ("No SecurityDlg", e.str());
    }
  }

  TEST_F(SecVerify, ClosedConnectionForgetsTheRequester) {
    serve(2, false, {});
    verifier.check();
    // The close drops the pending callback, so a late answer must not report success to a
    // requester that may be gone.
    verifier.connectionChanged(nullptr, false);
    verifier.userAnswered(true, false);
    EXPECT_EQ(0, verifier.verifiedCount);
  }

}
