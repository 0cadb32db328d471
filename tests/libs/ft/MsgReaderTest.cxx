/*
 * Feeds file-transfer messages in wire form to a client connection and checks which engine
 * handlers the reader calls, with which arguments. The recording engine turns the handler calls
 * into lines and gathers the file bytes, so a test compares the whole sequence at once. Messages
 * arrive whole, cut in the middle or malformed. For the malformed ones, feedError tells whether
 * the connection would end, and with what text.
 */
#include "libs/ft/MsgReader.h"

#include "tests/libs/ft/FtHarness.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <zlib.h>

using namespace fttest;

namespace {

  // Records every handler call as one line.
  class RecordingEngine : public ft::CExtension {
  public:
    void handleShareCtrl(rfb::Connection*, uint32_t seq, uint8_t code, uint32_t flags) override {
      add("ShareCtrl " + n(seq) + " " + n(code) + " " + n(flags));
    }
    void handleReqShare(rfb::Connection*, uint32_t seq, const char* rel, uint32_t depth) override {
      add("ReqShare " + n(seq) + " '" + rel + "' " + n(depth));
    }
    void handleShareDataEOF(rfb::Connection*, uint32_t seq) override { add("EOF " + n(seq)); }
    // The handler owns the entry it is given, so it deletes it once the name is recorded.
    void handleShareData(rfb::Connection*, uint32_t seq, ft::ShareEntry* e) override {
      add("entry " + n(seq) + " " + e->name.get());
      delete e;
    }
    void handleReqFile(rfb::Connection*, const char* path, ft::TransferId id, uint64_t window,
                       uint64_t start, uint64_t end, uint8_t flags) override {
      add("ReqFile " + std::string(path) + " " + n(id.share) + "," + n(id.file) + " " + n(window) +
          " " + n(start) + " " + n(end) + " " + n(flags));
    }
    void handleReleaseShare(rfb::Connection*, uint32_t seq) override { add("Release " + n(seq)); }
    void handleFileData(rfb::Connection*, ft::TransferId id, const uint8_t* data, int len) override {
      add("data " + n(id.file) + " " + n(len));
      // Appended across calls, so the pieces of several messages can be compared as one run of
      // bytes.
      bytes.insert(bytes.end(), data, data + len);
    }
    void add(const std::string& s) { lines.push_back(s); }
    static std::string n(uint64_t v) { return std::to_string(v); }

    std::vector<std::string> lines;
    Bytes bytes;
  };

  class Reader : public ::testing::Test {
  protected:
    RecordingEngine engine;
    // Declared after the engine and therefore destroyed first: the harness keeps a reference to
    // the engine and detaches it in its destructor.
    Harness h{&engine};
  };

  Bytes entries(const std::vector<std::string>& names) {
    Bytes out;
    for (const std::string& name : names) {
      pdu::Entry e;
      e.name = name;
      Bytes b = pdu::entry(e);
      out.insert(out.end(), b.begin(), b.end());
    }
    return out;
  }

}

TEST_F(Reader, ShortFormsTakeTheirDefaults) {
  zortest::LogCapture log("FTMsgReader");
  h.feed(zortest::WireWriter().u32(1).u32(5).u8(0).take());
  h.feed(zortest::WireWriter().u32(2).u32(5).take());
  // Ends after the window of 100, so start becomes 0, end the largest 64-bit value and flags 0.
  // The next message also carries a start of 10, which is kept while end and flags are still
  // filled in; each of the two logs the defaults once.
  h.feed(zortest::WireWriter().u32(4).string32("a/b").u32(5).u32(2).u64(100).take());
  h.feed(zortest::WireWriter().u32(4).string32("c").u32(5).u32(3).u64(100).u64(10).take());
  EXPECT_EQ((std::vector<std::string>{"ShareCtrl 5 0 0", "ReqShare 5 '' 0",
                                      "ReqFile a/b 5,2 100 0 18446744073709551615 0",
                                      "ReqFile c 5,3 100 10 18446744073709551615 0"}),
            engine.lines);
  EXPECT_EQ(1, log.count("Using defaults for relName/depth"));
  EXPECT_EQ(2, log.count("Using defaults for start/end/flags"));
}

TEST_F(Reader, UnknownTypesEndTheConnection) {
  for (uint32_t type : {0u, 11u}) {
    // An error ends the connection, so each type gets an engine and a connection of its own.
    RecordingEngine e;
    Harness fresh(&e);
    EXPECT_EQ("Unexpected PDU type: " + std::to_string(type),
              fresh.feedError(zortest::WireWriter().u32(type).take()));
  }
}

TEST_F(Reader, AnEmptyDeflatedDataMessageEndsTheConnection) {
  std::string error = h.feedError(pdu::fileDataDeflated(5, 1, {}));
  EXPECT_NE(std::string::npos, error.find("dataLenPending != 0")) << error;
}

TEST_F(Reader, AListingSplitInsideAnEntryHandsEachEntryOnOnce) {
  Bytes msg = extensionMessage(pdu::shareData(5, 2, entries({"a", "bb"})));
  // An entry takes 44 bytes plus its name, 46 for "bb", so a cut 20 bytes before the end falls
  // inside the second entry while "a" is complete. When the rest comes, the reader has to resume
  // at "bb"; starting the listing over would hand on "a" twice.
  size_t cut = msg.size() - 20;
  h.client.feed(Bytes(msg.begin(), msg.begin() + cut));
  EXPECT_EQ(std::vector<std::string>{"entry 5 a"}, engine.lines);
  h.client.feed(Bytes(msg.begin() + cut, msg.end()));
  EXPECT_EQ((std::vector<std::string>{"entry 5 a", "entry 5 bb"}), engine.lines);
}

TEST_F(Reader, AListingShorterThanAnnouncedKeepsItsEntriesButDoesNotEnd) {
  zortest::LogCapture log("FTMsgReader");
  EXPECT_EQ("", h.feedError(pdu::shareData(5, 3, entries({"a", "b"}))));
  // No EOF line follows the two entries: a listing that falls short is not reported as finished,
  // though the connection goes on.
  EXPECT_EQ((std::vector<std::string>{"entry 5 a", "entry 5 b"}), engine.lines);
  EXPECT_EQ(1, log.count("Bad numFiles: 2 received, 3 expected"));
  // The reader goes on with the next message.
  h.feed(pdu::releaseShare(5));
  EXPECT_EQ(3u, engine.lines.size());
}

TEST_F(Reader, BadNamesAndHugeListingsEndTheConnection) {
  zortest::LogCapture log("FTMsgReader");
  EXPECT_EQ("Filename cannot be . or ..", h.feedError(pdu::shareData(5, 1, entries({"../etc/passwd"}))));
  EXPECT_EQ(1, log.count("Unexpected error reading file list: Filename cannot be . or .."));
  RecordingEngine e;
  Harness fresh(&e);
  // The message stops after the count, so the refusal comes from the announced number alone,
  // before any entry has arrived.
  EXPECT_EQ("Share listing of 1000001 entries is too long",
            fresh.feedError(zortest::WireWriter().u32(3).u32(5).u32(1000001).take()));
}

TEST_F(Reader, FileDataIsHandedOnPieceByPiece) {
  Bytes msg = extensionMessage(pdu::fileData(5, 1, Bytes(1000, 7)));
  // The frame header, type, name, PDU type and header take 37 bytes.
  size_t head = msg.size() - 1000;
  // The first two feeds end inside the data. The reader must pass on what it has, 300 bytes and
  // 300 more, rather than wait for all 1000; the last 400 come with the third feed.
  h.client.feed(Bytes(msg.begin(), msg.begin() + head + 300));
  h.client.feed(Bytes(msg.begin() + head + 300, msg.begin() + head + 600));
  h.client.feed(Bytes(msg.begin() + head + 600, msg.end()));
  EXPECT_EQ((std::vector<std::string>{"data 1 300", "data 1 300", "data 1 400"}), engine.lines);
}

TEST_F(Reader, DeflatedDataFormsOneStreamAcrossMessages) {
  z_stream z = {};
  deflateInit(&z, Z_DEFAULT_COMPRESSION);
  Bytes text(5000, 'x');
  for (int i = 0; i < 2; i++) {
    Bytes out(6000);
    z.next_in = text.data();
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // A sync flush pushes out all the compressed bytes so far without ending the stream. The
    // second message therefore has no zlib header and may refer back to text of the first, so it
    // can be read just by an inflater that kept its state.
    ASSERT_EQ(Z_OK, deflate(&z, Z_SYNC_FLUSH));
    out.resize(out.size() - z.avail_out);
    h.feed(pdu::fileDataDeflated(5, 1, out));
  }
  deflateEnd(&z);
  EXPECT_EQ(Bytes(10000, 'x'), engine.bytes);
}
