/*
 * Drives the download manager of one scripted connection from both sides. The tests register
 * streams and request files on it, feed it the server's messages, and then compare the messages
 * sent and the events that the streams logged. Requests, renewals, aborts and releases are queued
 * first and written when the output has room, so a test either calls the write method itself or
 * reports the connection as ready for writing. A stream is registered under its share and file
 * numbers before its file is requested.
 */
#include "libs/ft/DownloadManager.h"

#include "libs/ft/ShareProxy.h"
#include "tests/libs/ft/FtHarness.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace fttest;

namespace {

  class Download : public ::testing::Test {
  protected:
    ft::DownloadManager* d() { return h.ext.getDownloadManager(h.conn()); }
    // The log names a stream by its file number alone, so file 1 of share 5 and file 1 of share 6
    // look the same there. The stream is owned before it is registered, so it is freed even if
    // addRequest throws.
    RecordingStream* stream(uint32_t share, uint32_t file) {
      RecordingStream* s = new RecordingStream(&log, std::to_string(file));
      owned.emplace_back(s);
      d()->addRequest({share, file}, s);
      return s;
    }
    // Registers and requests a file of share 5.
    RecordingStream* requested(uint32_t file, uint64_t window = 1000) {
      RecordingStream* s = stream(5, file);
      // Must be set before the request goes out, because the request carries this limit as its
      // window.
      s->byteLimit = window;
      d()->requestFile({5, file}, "f", 0, UINT64_MAX);
      d()->writeRequests();
      return s;
    }
    // The streams outlive the manager, which closes them at its end.
    std::vector<std::string> log;
    std::vector<std::unique_ptr<RecordingStream>> owned;
    Harness h;
  };

}

TEST_F(Download, FollowsTheAdvertisedShare) {
  h.feed(pdu::shareCtrl(5, 0, 0));
  EXPECT_EQ(1u, h.sent().size());
  // The same share announced again does not ask for its listing a second time.
  h.feed(pdu::shareCtrl(5, 0, 0));
  EXPECT_TRUE(h.sent().empty());
  // Data for another share than the announced one is a protocol error, and the listing asked for
  // stays as it was.
  EXPECT_EQ("Bad sequence number in ready", h.feedError(pdu::shareData(6, 0, {})));
  EXPECT_EQ(ft::DownloadManager::listingRequested, d()->getListingState());
}

TEST_F(Download, ShareZeroAsksForNothing) {
  h.feed(pdu::shareCtrl(0, 0, 0));
  h.client.conn.notifyWriteReady();
  EXPECT_TRUE(h.sent().empty());
  EXPECT_EQ(ft::DownloadManager::noShare, d()->getListingState());
}

TEST_F(Download, RequestsCarryTheStreamsLimitAndDropStreamlessOnes) {
  // No stream was registered for file 9, so the request is dropped instead of sent.
  d()->requestFile({5, 9}, "nobody", 0, UINT64_MAX);
  EXPECT_FALSE(d()->writeRequests());
  EXPECT_THROW(d()->requestFile({5, 1}, "", 0, 1), plat::Exception);
  requested(1, 4096);
  std::vector<pdu::Pdu> sent = h.sent();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(4096u, sent[0].window);
  EXPECT_EQ(1u, sent[0].flags);
  // The key is still taken by the running request; a second stream under it is refused.
  EXPECT_THROW(stream(5, 1), plat::Exception);
}

TEST_F(Download, RenewalsFollowTheLowWaterMark) {
  // The mark is compared with what is left of the first 1000 bytes. With a mark of 100, 900
  // received leaves 100 and renews, while 899 leaves 101 and does not. With 0 the window must be
  // used up. A negative mark renews even before the first byte.
  struct Case {
    const char* lwm;
    uint64_t received;
    bool renewed;
  } cases[] = {
    {"-1", 0, true}, {"-1", 900, true}, {"100", 900, true}, {"100", 899, false},
    {"-5", 0, true}, {"0", 999, false}, {"0", 1000, true},
  };
  for (const Case& c : cases) {
    ParamOverride lwm("FileTransferLWM", c.lwm);
    Harness fresh;
    std::vector<std::string> events;
    RecordingStream s(&events);
    ft::DownloadManager* m = fresh.ext.getDownloadManager(fresh.conn());
    m->addRequest({5, 1}, &s);
    m->requestFile({5, 1}, "f", 0, UINT64_MAX);
    m->writeRequests();
    if (c.received) fresh.feed(pdu::fileData(5, 1, Bytes(c.received, 1)));
    // Raised above the first window, as a stream with nothing more to offer is not renewed
    // whatever the mark says.
    s.byteLimit = 2000;
    // Takes the first request away, so that the count below sees the renewal alone.
    fresh.sent();
    EXPECT_EQ(c.renewed, m->writeRenewals()) << c.lwm << " " << c.received;
    EXPECT_EQ(c.renewed ? 1u : 0u, fresh.sent().size()) << c.lwm << " " << c.received;
    // The local stream is destroyed before the harness, whose manager closes the streams it still
    // holds; without this it would call a dead one.
    m->cancelDownload({5, 1});
  }
}

TEST_F(Download, AStreamThatCannotTakeMoreIsNotRenewed) {
  RecordingStream* s = requested(1);
  h.sent();
  s->byteLimit = 0; // paused
  EXPECT_FALSE(d()->writeRenewals());
  // The limit is back at what was already granted, so there is still nothing new to tell the
  // server.
  s->byteLimit = 1000;
  EXPECT_FALSE(d()->writeRenewals());
  EXPECT_TRUE(h.sent().empty());
}

TEST_F(Download, EndOfFileCompletesTheStream) {
  zortest::LogCapture logged("DownloadManager");
  requested(1);
  h.feed(pdu::fileData(5, 1, Bytes(10, 1)));
  // Data without bytes marks the end of the file and closes the stream with an empty error.
  h.feed(pdu::fileData(5, 1, {}));
  EXPECT_EQ((std::vector<std::string>{"1 data 10", "1 close ''"}), log);
  EXPECT_EQ(1, logged.count("Download complete."));
  EXPECT_FALSE(d()->isBusy());
  // Later data for the id is only logged.
  h.feed(pdu::fileData(5, 1, Bytes(1, 1)));
  EXPECT_EQ(1, logged.count("Data received for unknown id (5, 1)"));
}

TEST_F(Download, AStreamThatThrowsIsAbortedAndClosedWithTheFailure) {
  RecordingStream* s = requested(1);
  requested(2);
  h.sent();
  s->failWith = "disk on fire";
  h.feed(pdu::fileData(5, 1, Bytes(10, 1)));
  // The failed write leaves no data line, and the stream is closed once, with the text of its own
  // exception.
  EXPECT_EQ((std::vector<std::string>{"1 close 'disk on fire'"}), log);
  std::vector<pdu::Pdu> sent = h.sent();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(pdu::AbortFile, sent[0].type);
  EXPECT_EQ(1u, sent[0].file);
  // The other transfer goes on.
  h.feed(pdu::fileData(5, 2, Bytes(3, 1)));
  EXPECT_EQ("2 data 3", log.back());
}

TEST_F(Download, AWithdrawalClosesTheTransfersOfThatShare) {
  h.feed(pdu::shareCtrl(5, 0, 0));
  h.feed(pdu::shareData(5, 0, {}));
  requested(1);
  // Share 6 was not withdrawn: its stream gets no close line and keeps the manager busy.
  stream(6, 1);
  h.feed(pdu::shareCtrl(5, 1, 0));
  EXPECT_EQ((std::vector<std::string>{"1 close 'Files withdrawn by source'"}), log);
  EXPECT_EQ(nullptr, h.ext.getShareProxy());
  EXPECT_EQ(0u, d()->getShareSeq());
  EXPECT_TRUE(d()->isBusy());
}

TEST_F(Download, TheEndClosesTheRestLowestFirst) {
  stream(7, 2);
  stream(5, 9);
  stream(7, 1);
  h.client.feed(extensionEnable("FileTransfer", false));
  // Sorted by share, then by file, whatever the order of registration: 5/9, 7/1, 7/2.
  EXPECT_EQ((std::vector<std::string>{"9 close 'Connection closed'", "1 close 'Connection closed'",
                                      "2 close 'Connection closed'"}),
            log);
}

TEST_F(Download, AbortsAndReleasesWaitForRoom) {
  // The whole output space is taken by unsent bytes, so nothing can be written yet.
  h.client.io.out.space = 1000;
  h.client.io.out.unsent = 1000;
  stream(5, 1);
  d()->cancelDownload({5, 1});
  d()->releaseShare(5);
  d()->releaseShare(5);
  // True means that something still waits. The share was released twice, but one release goes out
  // below, after the abort.
  EXPECT_TRUE(d()->writeReleases());
  EXPECT_TRUE(h.sent().empty());
  h.client.io.out.unsent = 0;
  h.client.conn.notifyWriteReady();
  std::vector<pdu::Pdu> sent = h.sent();
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ(pdu::AbortFile, sent[0].type);
  EXPECT_EQ(pdu::ReleaseShare, sent[1].type);
  EXPECT_FALSE(d()->writeAborts());
  EXPECT_FALSE(d()->writeReleases());
}
