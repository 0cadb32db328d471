#include "lib2/crypto/RsaException.h"
#include "lib2/crypto/RsaPrivateKeyStoreFile.h"
#include "tests/lib2/crypto/RsaTestUtil.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace rsatest;

namespace {

  struct Progress : crypto::RsaPrivateKeyStore::Callback {
    explicit Progress(std::vector<std::string>* events) : events(events) {}
    void generating(bool starting) override { events->push_back(starting ? "start" : "end"); }
    std::vector<std::string>* events;
  };

  struct RsaPrivateKeyStoreFile : testing::Test {
    RsaPrivateKeyStoreFile() : progress(&events), dir("zorRsaStore") {}

    std::vector<std::string> events;
    Progress progress;
    zortest::ScratchDir dir;
    plat::TimerManager timers;
  };

}

TEST_F(RsaPrivateKeyStoreFile, AGeneratedKeyGoesToAPrivateHexFileInANewPrivateDirectory) {
  ModulusBits bits(2048);
  std::string path = dir.at("rsaKeys/zorviewer.privatekey");
  crypto::RsaPrivateKeyStoreFile store(path.c_str(), &progress, true, true);
  KeyCatcher cb("got", &events);
  store.getKey(&cb, true);
  EXPECT_EQ(std::vector<std::string>{"start"}, events);
  runTimers(timers);
  EXPECT_EQ((std::vector<std::string>{"start", "end", "got"}), events);

  std::string text = zortest::ScratchDir::read(path);
  EXPECT_EQ(2824u, text.size());
  EXPECT_EQ(std::string::npos, text.find_first_not_of("0123456789abcdef"));
  EXPECT_EQ(fromHex(text.c_str()), cb.form);
  EXPECT_EQ(0600, zortest::ScratchDir::modeOf(path));
  EXPECT_EQ(0700, zortest::ScratchDir::modeOf(dir.at("rsaKeys")));
  EXPECT_EQ(-1, zortest::ScratchDir::modeOf(path + ".tmp"));

  // The next request loads it, inside the call.
  KeyCatcher again;
  store.getKey(&again, true);
  EXPECT_EQ(cb.form, again.form);
}

TEST_F(RsaPrivateKeyStoreFile, AnExistingFileIsLoadedInsideTheRequest) {
  dir.write("hex", zortest::rsaTestKey2048, 0600);
  crypto::RsaPrivateKeyStoreFile hex(dir.at("hex").c_str(), &progress, true, true);
  KeyCatcher cb;
  hex.getKey(&cb, true);
  EXPECT_EQ(1, cb.calls);
  EXPECT_EQ(fromHex(zortest::rsaTestKey2048), cb.form);

  // Raw bytes the same way.
  crypto::RsaPrivateKey key;
  loadKey(key, zortest::rsaTestKey1024);
  crypto::RsaPrivateKeyStoreFile raw(dir.at("raw").c_str(), nullptr, false, false);
  raw.storeKey(key);
  EXPECT_EQ(fromHex(zortest::rsaTestKey1024), zortest::ScratchDir::read(dir.at("raw")));
  KeyCatcher rawCb;
  raw.getKey(&rawCb, false);
  EXPECT_EQ(fromHex(zortest::rsaTestKey1024), rawCb.form);
  EXPECT_TRUE(events.empty());
}

TEST_F(RsaPrivateKeyStoreFile, ABadOrMissingFileIsReportedWithItsPath) {
  std::string good = zortest::rsaTestKey1024;
  std::string inconsistent = good;
  inconsistent[8 + 3 * 256 + 20] = inconsistent[8 + 3 * 256 + 20] == '0' ? '1' : '0';
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
    {good.substr(0, 100) + "g" + good.substr(101), "Invalid hex digit"},
    {good.substr(0, 1000), "End of stream"},
    {inconsistent, "RSA key invalid: RSA - "},
  };
  for (const Case& c : cases) {
    dir.write("key", c.text, 0600);
    crypto::RsaPrivateKeyStoreFile store(dir.at("key").c_str(), &progress, true, true);
    KeyCatcher cb;
    std::string prefix = "Error getting private key from " + dir.at("key") + ": " + c.error;
    std::string error = failure([&] { store.getKey(&cb, true); });
    EXPECT_EQ(0u, error.find(prefix)) << error;
    EXPECT_EQ(0, cb.calls);
    // A bad file is left for the user to mend, not replaced.
    EXPECT_EQ(c.text, zortest::ScratchDir::read(dir.at("key")));
  }

  crypto::RsaPrivateKeyStoreFile unnamed("", &progress, true, true);
  KeyCatcher cb;
  try {
    unnamed.getKey(&cb, true);
    FAIL();
  } catch (crypto::RsaException& e) {
    EXPECT_STREQ("No private key file specified", e.str());
    EXPECT_STREQ("Rsa", e.typeName());
  }
  EXPECT_TRUE(events.empty());
}

TEST_F(RsaPrivateKeyStoreFile, AKeyIsStoredOnlyInADirectoryNoOneElseCanChange) {
  ModulusBits bits(512);
  ASSERT_EQ(0, mkdir(dir.at("shared").c_str(), 0700));
  ASSERT_EQ(0, chmod(dir.at("shared").c_str(), 0770));
  ASSERT_EQ(0, mkdir(dir.at("real").c_str(), 0700));
  ASSERT_EQ(0, symlink(dir.at("real").c_str(), dir.at("link").c_str()));
  struct Case {
    const char* dirName;
    const char* fault;
  } cases[] = {{"shared", "writable by others"}, {"link", "not a directory"}};
  for (const Case& c : cases) {
    zortest::LogCapture log("RsaPrivateKeyStore");
    std::string path = dir.at(c.dirName) + "/key";
    crypto::RsaPrivateKeyStoreFile store(path.c_str(), nullptr, true, true);
    KeyCatcher cb;
    store.getKey(&cb, false);
    EXPECT_EQ(1, cb.calls);
    EXPECT_TRUE(log.has("Error storing private key: Key directory " + dir.at(c.dirName) +
                        " is unsafe: " + c.fault, 0));
    EXPECT_EQ("<missing>", zortest::ScratchDir::read(dir.at("real/key")));
    EXPECT_EQ("<missing>", zortest::ScratchDir::read(dir.at("shared/key")));
  }
}

TEST_F(RsaPrivateKeyStoreFile, StoringReplacesTheFileWholeAndFollowsNoPlantedLink) {
  dir.write("elsewhere", "untouched", 0644);
  dir.write("key", "old", 0644);
  ASSERT_EQ(0, symlink(dir.at("elsewhere").c_str(), dir.at("key.tmp").c_str()));
  crypto::RsaPrivateKey key;
  loadKey(key, zortest::rsaTestKey1024);
  crypto::RsaPrivateKeyStoreFile store(dir.at("key").c_str(), nullptr, true, true);
  store.storeKey(key);
  EXPECT_EQ(zortest::rsaTestKey1024, zortest::ScratchDir::read(dir.at("key")));
  EXPECT_EQ(0600, zortest::ScratchDir::modeOf(dir.at("key")));
  EXPECT_EQ("untouched", zortest::ScratchDir::read(dir.at("elsewhere")));
}
