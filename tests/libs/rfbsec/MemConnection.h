#ifndef TESTS_LIBS_RFBSEC_MEMCONNECTION_H
#define TESTS_LIBS_RFBSEC_MEMCONNECTION_H

#include "lib1/plat/ConfigParameter.h"
#include "lib2/crypto/RsaPrivateKey.h"
#include "lib2/crypto/RsaPrivateKeyGetter.h"
#include "libs/rfb/Connection.h"
#include "libs/rfb/SecVerifier.h"
#include "libs/rfbsec/UserPasswdPrompt.h"
#include "tests/lib2/crypto/RsaTestUtil.h"
#include "tests/support/MemIo.h"
#include "tests/support/RsaTestKeys.h"

#include <functional>
#include <string>
#include <vector>

namespace rfbsectest {

  using zortest::Bytes;

  // The message of the plat::Exception that run throws; "accepted" when
  // it throws none.
  inline std::string errorOf(const std::function<void()>& run) {
    // Exceptions of other kinds pass through and fail the test, so a BlockException is not
    // mistaken for a result unless it derives from plat::Exception.
    try {
      run();
    } catch (const plat::Exception& e) {
      return e.message;
    }
    return "accepted";
  }

  // Sets a binary parameter for one test and clears it again.
  struct ParamValue {
    ParamValue(plat::BinaryParameter& param, const Bytes& value) : param(param) {
      param.setData(static_cast<int>(value.size()), value.data(), plat::DefaultPriority);
    }
    // Clears the value and does not bring back an earlier one, so two of these on the same
    // parameter must not be nested.
    ~ParamValue() { param.setData(0, nullptr, plat::DefaultPriority); }
    plat::BinaryParameter& param;
  };

  // A connection over memory that records every pause and resume.
  class MemConnection : public rfb::Connection {
  public:
    // ringSize: see zortest::MemIo.
    explicit MemConnection(int ringSize = 1 << 20) : Connection(nullptr), memIo(ringSize) {
      setVersion(4, 1);
      // Done in the body because memIo is a member and does not exist yet while the base
      // constructor runs.
      ioConnected(&memIo);
    }
    // Just recorded, not passed to the base, so a test can go on feeding and calling processMsg
    // during a pause.
    void suspendMsgs(bool suspend) override { pauses.push_back(suspend); }
    void feed(const Bytes& b) { memIo.feed(b); }
    Bytes output() { return memIo.takeOutput(); }

    zortest::MemIo memIo;
    std::vector<bool> pauses;
  };

  // Answers inside verify, or holds the callback until answer().
  class TestVerifier : public rfb::SecVerifier {
  public:
    explicit TestVerifier(bool atOnce) : atOnce(atOnce) {}
    void verify(rfb::Connection* conn, rfb::SecVerifierCallback* cb) override {
      asked++;
      if (atOnce)
        cb->verified(conn);
      else
        pending = cb;
    }
    void cancel(rfb::SecVerifierCallback* cb) override {
      // Cancelling a callback that isn't held leaves pending alone but still counts.
      if (cb == pending) pending = nullptr;
      cancels++;
    }
    void answer(rfb::Connection* conn) {
      rfb::SecVerifierCallback* cb = pending;
      // Cleared before the call, so that a new request made from inside the callback is not wiped
      // out afterwards. A request must be pending, or the call goes through a null pointer.
      pending = nullptr;
      cb->verified(conn);
    }
    bool atOnce;
    rfb::SecVerifierCallback* pending = nullptr;
    int asked = 0;
    int cancels = 0;
  };

  // The viewer's own key, a test key (the 2048-bit one unless named),
  // handed over inside getKey or held until answer().
  class TestKeyGetter : public crypto::RsaPrivateKeyGetter {
  public:
    explicit TestKeyGetter(bool atOnce, const char* hexKey = zortest::rsaTestKey2048)
      : atOnce(atOnce) {
      rsatest::loadKey(key, hexKey);
    }
    void getKey(crypto::RsaKeyRequestCallback* cb, bool) override {
      asked++;
      // The callback gets a pointer to the getter's own key, so the getter has to outlive whoever
      // keeps it.
      if (atOnce)
        cb->gotKey(&key);
      else
        pending = cb;
    }
    void cancel(crypto::RsaKeyRequestCallback* cb) override {
      if (cb == pending) pending = nullptr;
      cancels++;
    }
    void answer() {
      crypto::RsaKeyRequestCallback* cb = pending;
      pending = nullptr;
      cb->gotKey(&key);
    }
    bool atOnce;
    crypto::RsaPrivateKey key;
    crypto::RsaKeyRequestCallback* pending = nullptr;
    int asked = 0;
    int cancels = 0;
  };

  class TestPrompt : public rfbsec::UserPasswdPrompt {
  public:
    TestPrompt(bool atOnce, std::string passwd) : atOnce(atOnce), passwd(std::move(passwd)) {}
    void getUserPasswd(bool wantUser, bool wantPasswd,
                       rfbsec::UserPasswdPromptCallback* cb) override {
      // Keeps the latest request only. The answer always has both strings, which leaves it to the
      // caller to ignore the one it didn't want.
      askedUser = wantUser;
      askedPasswd = wantPasswd;
      if (atOnce)
        cb->gotUserPasswd(user.c_str(), passwd.c_str());
      else
        pending = cb;
    }
    void cancel(rfbsec::UserPasswdPromptCallback* cb) override {
      if (cb == pending) pending = nullptr;
      cancels++;
    }
    void answer() {
      rfbsec::UserPasswdPromptCallback* cb = pending;
      pending = nullptr;
      cb->gotUserPasswd(user.c_str(), passwd.c_str());
    }
    bool atOnce;
    std::string passwd;
    std::string user = "user";
    rfbsec::UserPasswdPromptCallback* pending = nullptr;
    // The reverse of a request for the password alone, so such a request changes both flags and
    // can't be confused with no request.
    bool askedUser = true, askedPasswd = false;
    int cancels = 0;
  };

}

#endif
