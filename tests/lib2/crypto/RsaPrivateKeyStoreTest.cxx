/*
 * Tests the request handling of the key store base with a store that keeps its key in a string. A
 * request loads that string, joins a running generation or starts one, and the outcome is read
 * from a single event list filled by the storing, the progress report and the requesters.
 * Asynchronous work advances only through runTimers, so a test can add, cancel or destroy requests
 * between the start and the end of a generation.
 */
#include "lib2/crypto/RsaException.h"
#include "lib2/crypto/RsaPrivateKeyStore.h"
#include "tests/lib2/crypto/RsaTestUtil.h"
#include "tests/support/LogCapture.h"

#include <string>
#include <vector>

using namespace rsatest;

namespace {

  // What happened, in order, across the store, its progress report and
  // the requesters.
  std::vector<std::string> events;

  // A store that keeps its key in memory and may refuse to store.
  class MemoryStore : public crypto::RsaPrivateKeyStore {
  public:
    // The base is constructed before progressLog, so its constructor may keep this address but
    // must not call through it.
    explicit MemoryStore(bool autoGenerate) : RsaPrivateKeyStore(&progressLog, autoGenerate, false) {}

    bool loadKey(crypto::RsaPrivateKey& key) override {
      // An empty string stands for a store without a key, which is what lets a request go on to
      // generation.
      if (stored.empty()) return false;
      rdr::MemInStream in(stored.data(), stored.size());
      return key.read(in);
    }
    void storeKey(const crypto::RsaPrivateKey& key) override {
      // Recorded before the refusal, so a failed attempt shows in the order of events too.
      events.push_back("store");
      if (refuse) throw plat::Exception("disk full");
      stored = written([&](rdr::OutStream& os) { key.write(os); });
    }
    void setAutoGenerate(bool on) { autoGenerate = on; }

    struct Progress : Callback {
      void generating(bool starting) override { events.push_back(starting ? "start" : "end"); }
    } progressLog;
    std::string stored;
    bool refuse = false;
  };

  struct Requester : KeyCatcher {
    explicit Requester(const char* name) : KeyCatcher(name, &::events) {}
  };

  struct RsaPrivateKeyStore : testing::Test {
    // The list is global and would otherwise carry over events from the test before.
    RsaPrivateKeyStore() : bits(512) { events.clear(); }

    ModulusBits bits;
    plat::TimerManager timers;
  };

}

TEST_F(RsaPrivateKeyStore, AStoredKeyIsDeliveredInsideTheRequest) {
  // With generation off, the key can only come from the stored bytes.
  MemoryStore store(false);
  store.stored = fromHex(zortest::rsaTestKey1024);
  Requester a("a");
  store.getKey(&a, true);
  EXPECT_EQ(std::vector<std::string>{"a"}, events);
  EXPECT_EQ(store.stored, a.form);
}

TEST_F(RsaPrivateKeyStore, AGeneratedKeyIsStoredThenHandedToEveryWaitingRequestOnce) {
  MemoryStore store(true);
  Requester a("a"), b("b"), cancelled("cancelled");
  store.getKey(&a, true);
  store.getKey(&cancelled, true);
  store.getKey(&b, true);
  // The second request by the same callback must not earn it a second delivery, nor move it behind
  // b.
  store.getKey(&a, true);
  store.cancel(&cancelled);
  EXPECT_EQ(std::vector<std::string>{"start"}, events);
  runTimers(timers);
  // The key is stored before the end is reported, and the callbacks come last, in the order of
  // their first requests.
  EXPECT_EQ((std::vector<std::string>{"start", "store", "end", "a", "b"}), events);
  EXPECT_EQ(store.stored, a.form);
  EXPECT_EQ(store.stored, b.form);
  EXPECT_EQ("", cancelled.form);

  // Later requests load the stored key.
  Requester c("c");
  store.getKey(&c, false);
  EXPECT_EQ(store.stored, c.form);
}

TEST_F(RsaPrivateKeyStore, ASynchronousRequestGeneratesInsideTheCall) {
  MemoryStore store(true);
  Requester a("a");
  store.getKey(&a, false);
  EXPECT_EQ((std::vector<std::string>{"start", "store", "end", "a"}), events);
  // No timer may be left waiting after a synchronous generation.
  EXPECT_EQ(-1, timers.msUntilNext());
}

TEST_F(RsaPrivateKeyStore, WithoutGenerationOnlyARunningGenerationCanBeJoined) {
  MemoryStore store(false);
  Requester a("a"), b("b"), c("c");
  try {
    store.getKey(&a, true);
    FAIL();
  } catch (crypto::NoRsaKeyException& e) {
    EXPECT_STREQ("No RSA private key", e.str());
    EXPECT_STREQ("NoRsaKey", e.typeName());
  }
  store.setAutoGenerate(true);
  store.getKey(&a, true);
  store.setAutoGenerate(false);
  // A synchronous request doesn't join the generation already running and fails, while the
  // asynchronous one after it is accepted.
  EXPECT_EQ("No RSA private key", failure([&] { store.getKey(&c, false); }));
  store.getKey(&b, true);
  runTimers(timers);
  EXPECT_EQ((std::vector<std::string>{"start", "store", "end", "a", "b"}), events);
}

TEST_F(RsaPrivateKeyStore, AKeyThatCannotBeStoredStillReachesTheRequests) {
  zortest::LogCapture log("RsaPrivateKeyStore");
  MemoryStore store(true);
  store.refuse = true;
  Requester a("a");
  store.getKey(&a, true);
  runTimers(timers);
  EXPECT_TRUE(log.has("Error storing private key: disk full", 0));
  EXPECT_EQ((std::vector<std::string>{"start", "store", "end", "a"}), events);
  // A complete 512-bit key takes 4 + 192 + 160 = 356 bytes, so the requester got the private
  // numbers as well.
  EXPECT_EQ(4u + 3 * 64 + 5 * 32, a.form.size());
}

TEST_F(RsaPrivateKeyStore, DestroyingTheStoreEndsItsGenerationWithoutCallbacks) {
  {
    MemoryStore store(true);
    // Declared after the store, the requester is destroyed first, so a callback from the store's
    // destructor would reach a dead object.
    Requester a("a");
    store.getKey(&a, true);
  }
  EXPECT_EQ(-1, timers.msUntilNext());
  EXPECT_EQ(std::vector<std::string>{"start"}, events);
}

TEST_F(RsaPrivateKeyStore, TheCommandLineReportIsOneLine) {
  crypto::RsaPrivateKeyStore::CmdLineGenCallback report;
  testing::internal::CaptureStdout();
  report.generating(true);
  report.generating(false);
  EXPECT_EQ("Generating private key... done\n", testing::internal::GetCapturedStdout());
}
