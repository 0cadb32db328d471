/*
 * Drives the sending side of file transfer against a scripted peer. Shares are filled with
 * in-memory files and advertised, the peer's requests are fed in, and write-ready passes then make
 * the manager produce listings and file data. Much of the state is per connection: how far a
 * listing got, which uploads are running and which withdrawals are still waiting. Tests that need
 * several things queued first close the output by making it look full, then open it again.
 */
#include "libs/ft/UploadManager.h"

#include "lib1/rdr/MemInStream.h"
#include "tests/libs/ft/FtHarness.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace fttest;

namespace {

  class MemFile : public ft::FileProxy {
  public:
    MemFile(const char* name, size_t size, uint8_t fill = 'u')
      : FileProxy(name, 0, size, 0, 0, 0), bytes(size, fill) {}
    rdr::InStream* openInStream(uint64_t offset) override {
      if (failOpen) throw plat::Exception("cannot open");
      // The stream starts at the requested offset and ends with the file.
      return new rdr::MemInStream(bytes.data() + offset, bytes.size() - offset);
    }
    Bytes bytes;
    // Set before a request arrives, this makes the open fail the way an unreadable file would.
    bool failOpen = false;
  };

  class Upload : public ::testing::Test {
  protected:
    void SetUp() override { h.manager.upload = &upload; }
    void TearDown() override {
      // The connection has to end while the manager is still installed. The pointer is cleared
      // afterwards because upload is destroyed before the harness.
      h.client.conn.enableExtension(&h.ext, false);
      h.manager.upload = nullptr;
    }
    // A share of the files, ended and advertised; its number.
    uint32_t share(std::vector<ft::FileProxy*> files) {
      // The 0 asks the manager to pick the number; the tests use the returned one in their
      // requests.
      uint32_t seq = upload.startShare(0, 1);
      for (ft::FileProxy* f : files) upload.addFile(f);
      upload.endShare();
      h.ext.notifyUploadManager(&upload);
      return seq;
    }
    // Runs write-ready passes until one writes nothing; the messages.
    std::vector<pdu::Pdu> drain() {
      std::vector<pdu::Pdu> all;
      for (;;) {
        // One pass need not write everything, so passes are repeated until one stays silent. A
        // paused upload also ends the loop.
        h.client.conn.notifyWriteReady();
        std::vector<pdu::Pdu> sent = h.sent();
        if (sent.empty()) return all;
        all.insert(all.end(), sent.begin(), sent.end());
      }
    }
    Harness h;
    // Starts at the highest 32-bit number, so the first share already sits at the wrap.
    ft::UploadManager upload{&h.ext, 4294967295u};
  };

  // Counts only plain data; deflated messages are not included.
  uint64_t dataBytes(const std::vector<pdu::Pdu>& sent) {
    uint64_t n = 0;
    for (const pdu::Pdu& p : sent)
      if (p.type == pdu::FileData) n += p.data.size();
    return n;
  }

}

TEST_F(Upload, NumbersWrapPastZero) {
  EXPECT_EQ(4294967295u, upload.startShare(0, 0));
  // The number after 4294967295 would be 0, which is skipped, since 0 asks for an automatic
  // number.
  EXPECT_EQ(1u, upload.startShare(0, 0));
  EXPECT_EQ(77u, upload.startShare(77, 0));
  // The explicit 77 did not move the counter, which goes on from 1 to 2.
  EXPECT_EQ(2u, upload.startShare(0, 0));
  ft::UploadManager random(&h.ext);
  EXPECT_NE(0u, random.startShare(0, 0));
}

TEST_F(Upload, AdvertisedShareIsListedOnRequest) {
  // No entry for the folder d/b is added; the listing has to derive it from the path d/b/c.
  uint32_t seq = share({new MemFile("d/a", 3), new MemFile("d/b/c", 4)});
  std::vector<pdu::Pdu> sent = h.sent();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(pdu::ShareCtrl, sent[0].type);
  EXPECT_EQ(seq, sent[0].seq);
  EXPECT_EQ(1u, sent[0].flags);

  zortest::LogCapture log("UploadManager");
  h.feed(pdu::reqShare(12, "", 0));
  EXPECT_EQ(1, log.count("Request for share 12 refused"));
  // A refused request gets no answer at all, only the log line.
  EXPECT_TRUE(drain().empty());

  // The second round shows that a listing can be asked for again and starts from the beginning.
  for (int round = 0; round < 2; round++) {
    // Flag 1 limits the listing to one level: d/b appears as a folder, d/b/c does not.
    h.feed(pdu::reqShare(seq, "d", 1));
    sent = drain();
    ASSERT_EQ(2u, sent.size());
    ASSERT_EQ(2u, sent[0].entries.size());
    EXPECT_EQ("d/a", sent[0].entries[0].name);
    EXPECT_EQ("d/b", sent[0].entries[1].name);
    EXPECT_EQ(1u, sent[0].entries[1].flags);
    // A message without entries ends the listing.
    EXPECT_TRUE(sent[1].entries.empty());
  }
}

TEST_F(Upload, AnOpenShareListsWhatItHasAndEndsLater) {
  uint32_t seq = upload.startShare(0, 0);
  upload.addFile(new MemFile("a", 1));
  h.ext.notifyUploadManager(&upload);
  h.feed(pdu::reqShare(seq, "", 0));
  std::vector<pdu::Pdu> sent = drain();
  // The first message is the advertisement and the second holds "a". No ending message follows,
  // because the share is still open.
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ(1u, sent[1].entries.size());
  EXPECT_FALSE(upload.moreListingPending(h.conn()));
  upload.addFile(new MemFile("b", 1));
  // The listing already requested is taken up again by the new file, without another request.
  EXPECT_TRUE(upload.moreListingPending(h.conn()));
  upload.endShare();
  sent = drain();
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ("b", sent[0].entries[0].name);
  EXPECT_TRUE(sent[1].entries.empty());
  EXPECT_FALSE(upload.moreListingPending(h.conn()));
}

TEST_F(Upload, FilesOutsideTheNumberedShareAreRefused) {
  MemFile* broken = new MemFile("broken", 1);
  broken->failOpen = true;
  uint32_t seq = share({new MemFile("a", 1), broken});
  h.sent();
  // "A" differs from the shared "a" only in case, so names are compared exactly.
  h.feed(pdu::reqFile("A", seq, 1, 100, 0, 100, 0));
  // The name exists, but not in a share of this number.
  h.feed(pdu::reqFile("a", seq + 5, 2, 100, 0, 100, 0));
  h.feed(pdu::reqFile("broken", seq, 3, 100, 0, 100, 0));
  std::vector<pdu::Pdu> sent = drain();
  std::vector<std::string> seen;
  for (const pdu::Pdu& p : sent)
    seen.push_back(std::to_string(p.file) + (p.type == pdu::FileError ? " error " + p.text : " eof"));
  // Each failure is answered by an error and then by the end of that file, so the peer can finish
  // its request in either case.
  EXPECT_EQ((std::vector<std::string>{"1 error File not shared: A", "1 eof",
                                      "2 error File not shared: a", "2 eof", "3 error cannot open",
                                      "3 eof"}),
            seen);
  EXPECT_FALSE(upload.isBusy());
}

TEST_F(Upload, AnUploadPausesAtItsLimitAndResumesWhenRaised) {
  zortest::LogCapture log("UploadManager", false, 110);
  uint32_t seq = share({new MemFile("big", 1 << 20)});
  h.sent();
  h.feed(pdu::reqFile("big", seq, 1, 262144, 0, UINT64_MAX, 0));
  std::vector<pdu::Pdu> sent = drain();
  // The file has 1048576 bytes, but the peer allowed 262144 for now, so the upload stops exactly
  // there.
  EXPECT_EQ(262144u, dataBytes(sent));
  for (const pdu::Pdu& p : sent) EXPECT_LE(p.data.size(), 16370u);
  EXPECT_EQ(1, log.count("upload paused"));
  h.feed(pdu::updateByteLimit(seq, 1, 1ull << 40));
  sent = drain();
  // The new limit counts from the start of the file and lies far beyond its end, so the missing
  // 786432 bytes follow.
  EXPECT_EQ((1u << 20) - 262144u, dataBytes(sent));
  EXPECT_EQ(1, log.count("upload resuming"));
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(pdu::FileData, sent.back().type);
  // Empty data is the end marker of a file.
  EXPECT_TRUE(sent.back().data.empty());
  EXPECT_FALSE(upload.isBusy());
}

TEST_F(Upload, TwoUploadsTakeTurns) {
  uint32_t seq = share({new MemFile("a", 40000, 'a'), new MemFile("b", 40000, 'b')});
  h.sent();
  // Both requests arrive before a pass can serve either.
  h.client.io.out.space = 1000;
  // The output looks full, so both requests queue up; otherwise the first file could be sent
  // before the second was requested.
  h.client.io.out.unsent = 1000;
  h.feed(pdu::reqFile("a", seq, 1, 1 << 20, 0, UINT64_MAX, 0));
  h.feed(pdu::reqFile("b", seq, 2, 1 << 20, 0, UINT64_MAX, 0));
  h.client.io.out.space = -1;
  h.client.io.out.unsent = 0;
  std::vector<pdu::Pdu> sent = drain();
  std::string order;
  for (const pdu::Pdu& p : sent)
    if (!p.data.empty()) order += std::to_string(p.file);
  // At no more than 16370 bytes a message, 40000 bytes take three messages, and the two files
  // alternate.
  EXPECT_EQ("121212", order);
}

TEST_F(Upload, CompressibleFilesGoDeflatedWhenAllowed) {
  uint32_t seq = share({new MemFile("text", 50000)});
  h.sent();
  // The last argument allows compression; the other requests pass 0 and get plain data.
  h.feed(pdu::reqFile("text", seq, 1, 1 << 20, 0, UINT64_MAX, 1));
  std::vector<pdu::Pdu> sent = drain();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(pdu::FileDataDeflated, sent[0].type);
  // 50000 equal bytes shrink to almost nothing.
  EXPECT_LT(sent[0].data.size(), 1000u);
}

TEST_F(Upload, ReleasesAndWithdrawals) {
  zortest::LogCapture log("UploadManager");
  uint32_t old = share({new MemFile("a", 1)});
  // This becomes the current share, which leaves the first as an old one.
  share({new MemFile("b", 1)});
  h.sent();
  EXPECT_FALSE(upload.releaseShare(h.conn(), 12345));
  EXPECT_EQ(1, log.count("Ignoring unknown history sequence number 12345"));
  // The old share stays while the connection uses it.
  h.feed(pdu::reqFile("a", old, 1, 10, 0, 10, 0));
  EXPECT_EQ(pdu::FileData, drain().front().type);
  EXPECT_TRUE(upload.releaseShare(h.conn(), old));

  // Withdrawals wait for room and go with the connection.
  h.client.io.out.space = 1000;
  h.client.io.out.unsent = 1000;
  // With the output full the withdrawal can't be sent, so it is remembered for this connection.
  upload.dropShare(h.conn(), upload.currentShare());
  EXPECT_TRUE(upload.hasPendingWithdrawal(h.conn()));
  upload.connectionClosed(h.conn());
  EXPECT_FALSE(upload.hasPendingWithdrawal(h.conn()));
}

TEST_F(Upload, AConnectionThatNeverSawTheCurrentShareLeavesItAlone) {
  uint32_t seq = upload.startShare(0, 1);
  upload.addFile(new MemFile("a", 1));
  // The null connection stands for one unrelated to the share. Its end must not discard a share
  // that nobody has seen yet.
  upload.endShare();
  // Another connection ends before this share was advertised to anyone.
  upload.connectionClosed(nullptr);
  h.ext.notifyUploadManager(&upload);
  h.feed(pdu::reqShare(seq, "", 0));
  std::vector<pdu::Pdu> sent = drain();
  // The advertisement, the entry and the message ending the listing.
  ASSERT_EQ(3u, sent.size());
  ASSERT_EQ(1u, sent[1].entries.size());
  EXPECT_EQ("a", sent[1].entries[0].name);
}
