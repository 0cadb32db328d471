/*
 * Feeds hand-built file transfer messages to the extension through a Harness and checks what comes
 * of them: the callbacks in their order, the messages sent back and the busy state. Listener turns
 * callbacks into lines of text, and Engine keeps it registered for the length of a test. Reading
 * sent() also empties it, so a test reads it between steps to see only what the next step sends.
 */
#include "libs/ft/Extension.h"

#include "libs/ft/ShareProxy.h"
#include "tests/libs/ft/FtHarness.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace fttest;

namespace {

  class Listener : public ft::Extension::ShareCallback, public ft::Extension::PeerCallback {
  public:
    void shareAdvertised(uint32_t seq, uint32_t flags) override {
      lines.push_back("advertised " + std::to_string(seq) + " " + std::to_string(flags));
    }
    void shareProxyAvailable(ft::ShareProxy* p) override { lines.push_back("available " + std::to_string(p->seq)); }
    void shareProxyRemoved(ft::ShareProxy* p) override { lines.push_back("removed " + std::to_string(p->seq)); }
    void peerExtensionChanged(rfb::Connection*, bool on) override { lines.push_back(on ? "peer on" : "peer off"); }
    std::vector<std::string> lines;
  };

  // One listing entry with only its name set; the other fields keep the defaults of pdu::Entry.
  Bytes entries(const char* name) {
    pdu::Entry e;
    e.name = name;
    return pdu::entry(e);
  }

  class Engine : public ::testing::Test {
  protected:
    void SetUp() override {
      h.ext.addShareCallback(&listener);
      h.ext.addPeerCallback(&listener);
    }
    // The listener is declared after the harness and so destroyed before it: the extension must
    // let go of it here.
    void TearDown() override {
      h.ext.removeShareCallback(&listener);
      h.ext.removePeerCallback(&listener);
    }
    Harness h;
    Listener listener;
  };

}

TEST_F(Engine, AListingBecomesTheCurrentShareProxy) {
  // The arguments are sequence, control code and flags: code 0 advertises a share, code 1
  // withdraws it.
  h.feed(pdu::shareCtrl(5, 0, 1));
  // The advertisement reaches the manager, which asks for the listing at once.
  std::vector<pdu::Pdu> sent = h.sent();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(pdu::ReqShare, sent[0].type);
  EXPECT_EQ("", sent[0].text);
  h.feed(pdu::shareData(5, 1, entries("a")));
  h.feed(pdu::shareData(5, 0, {}));
  EXPECT_EQ((std::vector<std::string>{"advertised 5 1", "available 5"}), listener.lines);
  ft::ShareProxy* p = h.ext.getShareProxy();
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(1u, p->flags);
  // getShareProxy() hands out a reference. Kept, it would outlive the engine's own, and the
  // withdrawal below would send no ReleaseShare.
  p->release();

  // A withdrawal reaches only the manager, which drops the proxy.
  h.feed(pdu::shareCtrl(5, 1, 0));
  EXPECT_EQ((std::vector<std::string>{"advertised 5 1", "available 5", "removed 5"}), listener.lines);
  EXPECT_EQ(nullptr, h.ext.getShareProxy());
  // The engine's reference was the last: the share is released.
  sent = h.sent();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(pdu::ReleaseShare, sent[0].type);
}

TEST_F(Engine, ANewProxyReplacesTheOldOneRemovalFirst) {
  ft::DownloadManager* d = h.ext.getDownloadManager(h.conn());
  // A proxy takes its sequence from the manager's latest advertisement, so each is built right
  // after its own: first gets 5, second 6.
  d->shareAdvertised(5, 0);
  ft::ShareProxy* first = new ft::ShareProxy(d);
  d->shareAdvertised(6, 0);
  ft::ShareProxy* second = new ft::ShareProxy(d);
  h.ext.setShareProxy(first);
  h.sent();
  h.ext.setShareProxy(second);
  EXPECT_EQ((std::vector<std::string>{"available 5", "removed 5", "available 6"}), listener.lines);
  // The engine's reference to the old proxy was its last.
  std::vector<pdu::Pdu> sent = h.sent();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(5u, sent[0].seq);
  h.ext.setShareProxy(nullptr);
  sent = h.sent();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(6u, sent[0].seq);
}

TEST_F(Engine, WithdrawingTheNameDropsTheConnection) {
  h.client.feed(extensionEnable("Other", true));
  h.client.feed(extensionEnable("FileTransfer", false));
  EXPECT_EQ((std::vector<std::string>{"peer off"}), listener.lines);
  // With the connection dropped, even a well-formed message for it is an error.
  EXPECT_EQ("readMsg: unknown connection", h.feedError(pdu::releaseShare(5)));
}

TEST_F(Engine, UnexpectedShareControlCodesAreLogged) {
  zortest::LogCapture log("ftExtension");
  h.feed(pdu::shareCtrl(5, 2, 0));
  EXPECT_EQ(1, log.count("Unexpected share control code: 2"));
  EXPECT_TRUE(listener.lines.empty());
}

TEST_F(Engine, PendingOutputHoldsNewWorkUntilTheNextPassUnlessPrioritised) {
  for (bool prioritised : {false, true}) {
    ParamOverride prioritise("PrioritiseFileTransfer", prioritised ? "1" : "0");
    // Setting and harness are new in each round, so no note of pending output carries over to the
    // next.
    Harness fresh;
    // No room: the listing request stays and the pass notes pending output.
    fresh.client.io.out.space = 1000;
    fresh.client.io.out.unsent = 1000;
    fresh.feed(pdu::shareCtrl(5, 0, 0));
    fresh.client.io.out.space = -1;
    fresh.client.io.out.unsent = 0;
    fresh.sent();
    // There is room again, but the note from the last pass still stands: share 6 is asked for at
    // once if prioritised, otherwise only at notifyWriteReady().
    fresh.feed(pdu::shareCtrl(6, 0, 0));
    EXPECT_EQ(prioritised ? 1u : 0u, fresh.sent().size()) << prioritised;
    fresh.client.conn.notifyWriteReady();
    EXPECT_EQ(prioritised ? 0u : 1u, fresh.sent().size()) << prioritised;
  }
}

TEST_F(Engine, BusyWhileEitherManagerIs) {
  ft::UploadManager upload(&h.ext);
  h.manager.upload = &upload;
  EXPECT_FALSE(h.ext.isBusy(h.conn()));
  std::vector<std::string> log;
  RecordingStream* s = new RecordingStream(&log);
  h.ext.getDownloadManager(h.conn())->addRequest({5, 1}, s);
  EXPECT_TRUE(h.ext.isBusy(h.conn()));
  // The test owns the stream, and the manager holds a pointer to it until the cancel, which must
  // therefore precede the delete.
  h.ext.getDownloadManager(h.conn())->cancelDownload({5, 1});
  delete s;
  EXPECT_FALSE(h.ext.isBusy(h.conn()));
  h.feed(pdu::reqFile("missing", 5, 1, 100, 0, 100, 0));
  // The request may still be queued or already answered; either shows that the upload side took
  // it.
  EXPECT_TRUE(h.ext.isBusy(h.conn()) || !h.sent().empty());
  // The upload manager is local and dies before the harness, which must not keep its address.
  h.manager.upload = nullptr;
  h.client.feed(extensionEnable("FileTransfer", false));
}
