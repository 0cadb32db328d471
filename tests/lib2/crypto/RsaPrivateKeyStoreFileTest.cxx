/*
 * Runs the file-backed key store against real files in a scratch directory and checks contents,
 * modes and leftovers as well as the delivered key. A request either loads the file within the
 * call or, where none exists and generation is allowed, makes a key, stores it and then delivers
 * it. Progress reports and deliveries can go into one event list, which shows their order, and
 * asynchronous requests advance only while the test runs the timers. Some tests change a file's
 * owner or create a device node, which needs privileges on Linux.
 */
#include "lib2/crypto/RsaException.h"
#include "lib2/crypto/RsaPrivateKeyStoreFile.h"
#include "tests/lib2/crypto/RsaTestUtil.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SecretBytes.h"

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace rsatest;

namespace {

  // Writes to the list that the test owns, so its entries can be interleaved with those of a key
  // catcher using the same list.
  struct Progress : crypto::RsaPrivateKeyStore::Callback {
    explicit Progress(std::vector<std::string>* events) : events(events) {}
    void generating(bool starting) override { events->push_back(starting ? "start" : "end"); }
    std::vector<std::string>* events;
  };

  // Counts deliveries and keeps no copy.
  struct Counter : crypto::RsaKeyRequestCallback {
    // A catcher that kept the key's bytes would itself be found by the memory search.
    void gotKey(crypto::RsaPrivateKey*) override { calls++; }
    int calls = 0;
  };

  // The progress object keeps a pointer to the event list, so the list is declared before it and
  // outlives it.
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
  // The subdirectory doesn't exist yet; the store has to create it.
  std::string path = dir.at("rsaKeys/zorviewer.privatekey");
  crypto::RsaPrivateKeyStoreFile store(path.c_str(), &progress, true, true);
  KeyCatcher cb("got", &events);
  store.getKey(&cb, true);
  // The asynchronous request returns after the start report. The rest happens while the timers
  // run.
  EXPECT_EQ(std::vector<std::string>{"start"}, events);
  runTimers(timers);
  EXPECT_EQ((std::vector<std::string>{"start", "end", "got"}), events);

  std::string text = zortest::ScratchDir::read(path);
  // A 2048-bit key takes 4 + 3 * 256 + 5 * 128 = 1412 bytes, and two hex digits for each make
  // 2824.
  EXPECT_EQ(2824u, text.size());
  EXPECT_EQ(std::string::npos, text.find_first_not_of("0123456789abcdef"));
  EXPECT_EQ(fromHex(text.c_str()), cb.form);
  EXPECT_EQ(0600, zortest::ScratchDir::modeOf(path));
  EXPECT_EQ(0700, zortest::ScratchDir::modeOf(dir.at("rsaKeys")));
  // The temporary name beside the key must be gone once the key is in place.
  EXPECT_EQ(-1, zortest::ScratchDir::modeOf(path + ".tmp"));

  // The next request loads it, inside the call.
  KeyCatcher again;
  // No timers run after this call, so a filled form can only come from a load within it.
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
  // The last argument chooses between hex text and raw bytes; false writes the key's wire form as
  // it is.
  crypto::RsaPrivateKeyStoreFile raw(dir.at("raw").c_str(), nullptr, false, false);
  raw.storeKey(key);
  EXPECT_EQ(fromHex(zortest::rsaTestKey1024), zortest::ScratchDir::read(dir.at("raw")));
  KeyCatcher rawCb;
  raw.getKey(&rawCb, false);
  EXPECT_EQ(fromHex(zortest::rsaTestKey1024), rawCb.form);
  // The hex store was allowed to generate, so an empty list shows that it preferred the file.
  EXPECT_TRUE(events.empty());
}

TEST_F(RsaPrivateKeyStoreFile, ABadOrMissingFileIsReportedWithItsPath) {
  std::string good = zortest::rsaTestKey1024;
  std::string inconsistent = good;
  // Skips 8 digits of size and three numbers of 256 digits each, then changes one digit 20 places
  // into the next number. Swapping 0 and 1, and turning other digits into 0, keeps the text valid
  // hex but makes the digit differ, so the file parses and fails only the consistency check.
  inconsistent[8 + 3 * 256 + 20] = inconsistent[8 + 3 * 256 + 20] == '0' ? '1' : '0';
  // The cases fail at different stages: a wrong digit while decoding, 1000 digits or 500 bytes of
  // the 708 needed while reading, and unrelated numbers in the final check.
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
    // Generation is allowed here, yet a file that exists but can't be used must give an error and
    // not a new key.
    std::string error = failure([&] { store.getKey(&cb, true); });
    EXPECT_EQ(0u, error.find(prefix)) << error;
    EXPECT_EQ(0, cb.calls);
    // A bad file is left for the user to mend, not replaced.
    EXPECT_EQ(c.text, zortest::ScratchDir::read(dir.at("key")));
  }

  // Without a name there is no path to report, so the message comes without the usual prefix.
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
  // The mode passed to mkdir is reduced by the umask, so group write access is set separately.
  ASSERT_EQ(0, chmod(dir.at("shared").c_str(), 0770));
  ASSERT_EQ(0, mkdir(dir.at("real").c_str(), 0700));
  // The link leads to a directory that would be accepted by its own name, so the refusal rests on
  // the link alone.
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
    // A failed store is only logged; the requester still gets the new key.
    store.getKey(&cb, false);
    EXPECT_EQ(1, cb.calls);
    EXPECT_TRUE(log.has("Error storing private key: Key directory " + dir.at(c.dirName) +
                        " is unsafe: " + c.fault, 0));
    // Neither directory may receive the file, whichever case is running; for the link this means
    // looking at its target.
    EXPECT_EQ("<missing>", zortest::ScratchDir::read(dir.at("real/key")));
    EXPECT_EQ("<missing>", zortest::ScratchDir::read(dir.at("shared/key")));
  }
}

TEST_F(RsaPrivateKeyStoreFile, StoringReplacesTheFileWholeAndFollowsNoPlantedLink) {
  dir.write("elsewhere", "untouched", 0644);
  dir.write("key", "old", 0644);
  // Writing through this link would change the file it leads to, which is why that file's contents
  // are checked at the end.
  ASSERT_EQ(0, symlink(dir.at("elsewhere").c_str(), dir.at("key.tmp").c_str()));
  crypto::RsaPrivateKey key;
  loadKey(key, zortest::rsaTestKey1024);
  crypto::RsaPrivateKeyStoreFile store(dir.at("key").c_str(), nullptr, true, true);
  store.storeKey(key);
  EXPECT_EQ(zortest::rsaTestKey1024, zortest::ScratchDir::read(dir.at("key")));
  // The old file had mode 0644, so 0600 shows that the replacement doesn't inherit it.
  EXPECT_EQ(0600, zortest::ScratchDir::modeOf(dir.at("key")));
  EXPECT_EQ("untouched", zortest::ScratchDir::read(dir.at("elsewhere")));
}

// A key written and read back leaves neither its text nor its private
// numbers behind in memory once the store is gone.
TEST_F(RsaPrivateKeyStoreFile, NoCopyOfTheKeyOutlivesTheStore) {
  ModulusBits bits(1024);
  std::string path = dir.at("key");
  // The first round generates the key and writes the file, the second loads that file. Each store
  // is destroyed at the end of its round, before the search begins.
  for (bool generate : {true, false}) {
    crypto::RsaPrivateKeyStoreFile store(path.c_str(), nullptr, generate, true);
    Counter cb;
    store.getKey(&cb, false);
    ASSERT_EQ(1, cb.calls);
  }
  // The needles come from read-only mappings, which the search skips.
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(0, fstat(fd, &st));
  size_t size = static_cast<size_t>(st.st_size);
  // A 1024-bit key is 4 + 384 + 320 = 708 bytes. The offsets used below depend on this layout.
  ASSERT_EQ(4u + 3 * 128 + 5 * 64, size / 2);
  auto* text = static_cast<const char*>(mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0));
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  ASSERT_NE(MAP_FAILED, static_cast<const void*>(text));
  // This mapping has to be writable while the digits are decoded into it; it is made read-only
  // before the search, or the search would find the needles themselves.
  auto* bytes = static_cast<uint8_t*>(
    mmap(nullptr, size / 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(MAP_FAILED, static_cast<void*>(bytes));
  // The scan needs a terminated string. The 1416 digits don't fill a page, and the rest of a
  // file's last page is mapped as zeros.
  for (size_t i = 0; i < size / 2; i++) sscanf(text + 2 * i, "%2hhx", &bytes[i]);
  ASSERT_EQ(0, mprotect(bytes, size / 2, PROT_READ));
  // Windows inside the private exponent and the five numbers of the primes.
  for (size_t at : {4u + 2 * 128 + 40, 4u + 3 * 128 + 10, 4u + 3 * 128 + 64 + 10,
                    4u + 3 * 128 + 128 + 10, 4u + 3 * 128 + 192 + 10, 4u + 3 * 128 + 256 + 10}) {
    // A byte offset counts double in the text, and 32 digits cover the same 16 bytes as the binary
    // search below.
    EXPECT_FALSE(zortest::foundInWritableMemory(reinterpret_cast<const uint8_t*>(text) + 2 * at, 32))
      << "text at " << at;
    EXPECT_FALSE(zortest::foundInWritableMemory(bytes + at, 16)) << "bytes at " << at;
  }
  munmap(bytes, size / 2);
  munmap(const_cast<char*>(text), size);
}

TEST_F(RsaPrivateKeyStoreFile, AKeyOthersCanReadIsMadePrivateAndAnotherUsersIsRefused) {
  std::string path = dir.at("key");
  // The modes open the file to reading by the group, to reading by others and to writing by the
  // group; each must end as 0600.
  for (int mode : {0640, 0604, 0620}) {
    dir.write("key", zortest::rsaTestKey1024, mode);
    // A new capture for each mode keeps the message of an earlier round from satisfying this one.
    zortest::LogCapture log("RsaPrivateKeyStore");
    crypto::RsaPrivateKeyStoreFile store(path.c_str(), nullptr, false, true);
    KeyCatcher cb;
    store.getKey(&cb, false);
    EXPECT_EQ(1, cb.calls) << mode;
    EXPECT_EQ(0600, zortest::ScratchDir::modeOf(path)) << mode;
    EXPECT_TRUE(log.has("Private key file " + path + " was open to other users: made private", 30))
      << mode;
  }

  // Giving a file to another user needs root privileges on Linux, so this part can't succeed for
  // an ordinary user.
  ASSERT_EQ(0, chown(path.c_str(), 65534, 65534));
  crypto::RsaPrivateKeyStoreFile store(path.c_str(), nullptr, true, true);
  KeyCatcher cb;
  EXPECT_EQ("Error getting private key from " + path + ": the file belongs to another user",
            failure([&] { store.getKey(&cb, true); }));
  EXPECT_EQ(0, cb.calls);
}

// Only a plain file is read as the key, and a mode is changed only once the
// contents proved to be a key: the path may lead anywhere.
TEST_F(RsaPrivateKeyStoreFile, OnlyAPlainFileIsReadAndOnlyAKeyIsMadePrivate) {
  dir.write("notes", "not a key", 0644);
  dir.write("realKey", zortest::rsaTestKey1024, 0644);
  ASSERT_EQ(0, mkdir(dir.at("folder").c_str(), 0700));
  ASSERT_EQ(0, mkfifo(dir.at("fifo").c_str(), 0600));
  ASSERT_EQ(0, symlink(dir.at("notes").c_str(), dir.at("toNotes").c_str()));
  ASSERT_EQ(0, symlink(dir.at("fifo").c_str(), dir.at("toFifo").c_str()));
  // A device of the test's own, so that a fault changes no system file.
  bool device = mknod(dir.at("null").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
  struct Case {
    const char* name;
    const char* error;
  } cases[] = {
    {"toNotes", "Invalid hex digit"},
    {"fifo", "not a regular file but a FIFO"},
    {"toFifo", "not a regular file but a FIFO"},
    {"folder", "not a regular file but a folder"},
    {"null", "not a regular file but a device"},
  };
  for (const Case& c : cases) {
    if (std::string(c.name) == "null" && !device) continue;
    std::string path = dir.at(c.name);
    crypto::RsaPrivateKeyStoreFile store(path.c_str(), nullptr, true, true);
    KeyCatcher cb;
    // An ordinary blocking open of a FIFO waits for a writer, and there is none. The store must
    // recognise the kind of file without waiting, or the test hangs here.
    std::string error = failure([&] { store.getKey(&cb, true); });
    EXPECT_EQ(0u, error.find("Error getting private key from " + path + ": " + c.error)) << error;
    EXPECT_EQ(0, cb.calls);
  }
  // The link to this file was followed and its text refused, so neither its mode nor its contents
  // may have changed.
  EXPECT_EQ(0644, zortest::ScratchDir::modeOf(dir.at("notes")));
  EXPECT_EQ("not a key", zortest::ScratchDir::read(dir.at("notes")));
  if (device) {
    EXPECT_EQ(0644, zortest::ScratchDir::modeOf(dir.at("null")));
  }

  // A key kept elsewhere and linked to (as dot-file managers do) loads, and
  // the key itself is made private.
  ASSERT_EQ(0, symlink(dir.at("realKey").c_str(), dir.at("linkedKey").c_str()));
  crypto::RsaPrivateKeyStoreFile linked(dir.at("linkedKey").c_str(), nullptr, false, true);
  KeyCatcher cb;
  linked.getKey(&cb, false);
  EXPECT_EQ(1, cb.calls);
  EXPECT_EQ(fromHex(zortest::rsaTestKey1024), cb.form);
  // The mode is checked on the target, since that is the file holding the key.
  EXPECT_EQ(0600, zortest::ScratchDir::modeOf(dir.at("realKey")));
}
