/*
 * Checks the messages the file-transfer writer puts on a client connection: their bytes, how much
 * it writes at a time and when it writes nothing. Tests set the space and the unsent bytes of the
 * output stream, call the writer and parse what was sent. The return values matter as much as the
 * bytes: 0 means that nothing was written, and callers use the other counts to go on where a call
 * stopped. Deflated data is checked by inflating it again with zlib.
 */
#include "libs/ft/MsgWriter.h"

#include "lib1/rdr/MemInStream.h"
#include "libs/ft/ShareEntry.h"
#include "tests/libs/ft/FtHarness.h"

#include <gtest/gtest.h>

#include <zlib.h>

using namespace fttest;

namespace {

  // Keeps its position between calls, so a second writeShareData goes on where the first one
  // stopped. A null current() marks the end. The entries are borrowed, and the vector has to
  // outlive the enumeration.
  class VectorEnum : public ft::MsgWriter::ShareEnum {
  public:
    explicit VectorEnum(std::vector<ft::ShareEntry>& e) : entries(e) {}
    ft::ShareEntry* current() override { return at < entries.size() ? &entries[at] : nullptr; }
    void advance() override { at++; }
    std::vector<ft::ShareEntry>& entries;
    size_t at = 0;
  };

  class Writer : public ::testing::Test {
  protected:
    ft::MsgWriter* w() { return h.ext.getMsgWriter(h.conn()); }
    // Room for extension messages of S bytes: the frame header and the
    // extension name come off the stream's space.
    void setSpace(int s) { h.client.io.out.space = s + 2 + 15; }
    Harness h;
  };

  // Runs the messages through the caller's inflater in order, carrying its state from one to the
  // next. A message holds at most the 65535 file bytes the tests ask for, so 70000 bytes of room
  // take its whole output.
  Bytes inflateAll(z_stream* z, const std::vector<pdu::Pdu>& sent) {
    Bytes out;
    for (const pdu::Pdu& p : sent) {
      EXPECT_EQ(pdu::FileDataDeflated, p.type);
      Bytes buf(70000);
      z->next_in = const_cast<uint8_t*>(p.data.data());
      z->avail_in = static_cast<uInt>(p.data.size());
      z->next_out = buf.data();
      z->avail_out = static_cast<uInt>(buf.size());
      EXPECT_EQ(Z_OK, inflate(z, Z_SYNC_FLUSH));
      out.insert(out.end(), buf.begin(), buf.end() - z->avail_out);
    }
    return out;
  }

}

TEST_F(Writer, AdvertisementAndReleaseOnTheWire) {
  // These two calls return the length of the body: 13 is type, share and flags at four bytes each
  // plus one byte of code.
  EXPECT_EQ(13, w()->writeShareCtrl(5, 0, 1));
  EXPECT_EQ(8, w()->writeReleaseShare(5));
  std::vector<Bytes> bodies = h.sentBodies();
  ASSERT_EQ(2u, bodies.size());
  EXPECT_EQ((Bytes{0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 0, 1}), bodies[0]);
  EXPECT_EQ((Bytes{0, 0, 0, 9, 0, 0, 0, 5}), bodies[1]);
}

TEST_F(Writer, NothingIsWrittenWhileHalfTheSpaceIsUnsent) {
  setSpace(9000);
  // The stream's space is 9000 + 17 = 9017, half of it about 4508: 4600 unsent bytes block every
  // writer called below, while 4500 let the full 9000 be used.
  h.client.io.out.unsent = 4600;
  ft::TransferId id{5, 1};
  rdr::MemInStream in("abc", 3);
  EXPECT_EQ(0, w()->writeShareCtrl(5, 0, 1));
  EXPECT_EQ(0, w()->writeReqShare(5, "", 0));
  EXPECT_EQ(0, w()->writeReqFile("a", id, 1, 0, 1, 0));
  EXPECT_EQ(0, w()->writeUpdateByteLimit(id, 10));
  EXPECT_EQ(0, w()->writeFileData(id, &in, 3, false));
  EXPECT_EQ(0, w()->writeFileEOF(id));
  EXPECT_EQ(0, w()->writeFileError(id, "x"));
  EXPECT_EQ(0, w()->writeAbortFile(id));
  EXPECT_EQ(0, w()->writeReleaseShare(5));
  EXPECT_EQ(0, w()->writeShareDataEOF(5));
  EXPECT_TRUE(h.sentBodies().empty());
  h.client.io.out.unsent = 4500;
  EXPECT_EQ(9000, w()->getRoom(0));
  // More space does not make larger messages: the room stops at 16384.
  setSpace(20000);
  EXPECT_EQ(16384, w()->getRoom(0));
}

TEST_F(Writer, AListingIsCutIntoMessagesThatFit) {
  // 44 bytes of numbers and counts plus a name of 156 bytes: 200 each.
  std::vector<ft::ShareEntry> entries;
  // Counting from 100 keeps the number at three digits, so all the names are equally long.
  for (int i = 0; i < 100; i++) entries.emplace_back((std::string(153, 'n') + std::to_string(100 + i)).c_str(), 0, 1, 0, 0, 0);
  VectorEnum e(entries);
  // 81 entries make 16200 bytes, which fit the room of 16384 with the message's header; an 82nd
  // would make 16400. The result counts entries, not bytes.
  EXPECT_EQ(81, w()->writeShareData(5, &e));
  EXPECT_EQ(19, w()->writeShareData(5, &e));
  // An exhausted listing writes no message, so its end has to be sent by the separate call below.
  EXPECT_EQ(0, w()->writeShareData(5, &e));
  EXPECT_EQ(12, w()->writeShareDataEOF(5));
  std::vector<pdu::Pdu> sent = h.sent();
  ASSERT_EQ(3u, sent.size());
  EXPECT_EQ(81u, sent[0].entries.size());
  EXPECT_EQ(19u, sent[1].entries.size());
  EXPECT_EQ(entries[81].name.get(), sent[1].entries[0].name);
  EXPECT_TRUE(sent[2].entries.empty());
}

TEST_F(Writer, FileDataFitsTheRoom) {
  Bytes file(1000, 'q');
  rdr::MemInStream in(file.data(), file.size());
  // 14 bytes go ahead of the data, so 114 leave room for exactly 100. With one byte less, the
  // deflated form is not even started.
  setSpace(114);
  EXPECT_EQ(100, w()->writeFileData({5, 1}, &in, 65535, false));
  setSpace(113);
  EXPECT_EQ(0, w()->writeFileData({5, 1}, &in, 65535, true));
  setSpace(114);
  int n = w()->writeFileData({5, 1}, &in, 65535, true);
  EXPECT_GT(n, 0);
  std::vector<pdu::Pdu> sent = h.sent();
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ(Bytes(100, 'q'), sent[0].data);
  EXPECT_LE(sent[1].data.size(), 100u);
}

TEST_F(Writer, WithoutFtCompressNothingGoesDeflated) {
  ParamOverride off("FtCompress", "0");
  Bytes file(1000, 'q');
  rdr::MemInStream in(file.data(), file.size());
  // Deflating is asked for but the parameter overrules it, and the data goes plain. The request
  // below likewise loses its flag 1 on the way out.
  EXPECT_EQ(1000, w()->writeFileData({5, 1}, &in, 65535, true));
  EXPECT_EQ(1, w()->writeReqFile("a", {5, 1}, 10, 0, 10, 1));
  std::vector<pdu::Pdu> sent = h.sent();
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ(pdu::FileData, sent[0].type);
  EXPECT_EQ(0u, sent[1].flags);
}

TEST_F(Writer, DeflatedMessagesFormOneStreamUntilReset) {
  Bytes file(40000);
  for (size_t i = 0; i < file.size(); i++) file[i] = static_cast<uint8_t>(i % 13);
  rdr::MemInStream in(file.data(), file.size());
  // Counts bytes of the file, not deflated ones, since that is what writeFileData returns. The
  // loop needs enough output space: a call that returns 0 brings it no nearer to its end.
  size_t taken = 0;
  while (taken < file.size()) taken += static_cast<size_t>(w()->writeFileData({5, 1}, &in, 65535, true));
  z_stream z = {};
  inflateInit(&z);
  EXPECT_EQ(file, inflateAll(&z, h.sent()));
  inflateEnd(&z);

  // After a reset a fresh inflater reads the next message.
  w()->resetDeflate();
  rdr::MemInStream again(file.data(), 500);
  EXPECT_EQ(500, w()->writeFileData({5, 2}, &again, 65535, true));
  // A new inflater expects a zlib header, so this works just if the reset began a new stream.
  z_stream fresh = {};
  inflateInit(&fresh);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 500), inflateAll(&fresh, h.sent()));
  inflateEnd(&fresh);
}

TEST(MsgWriterProbe, CompressibleMeansBelowNineTenths) {
  Bytes text(1024, 'a');
  EXPECT_TRUE(ft::MsgWriter::isCompressible(text.data(), text.size()));
  Bytes noise(1024);
  uint32_t x = 12345;
  // A fixed seed gives the same bytes on every run. The bits from 16 up are taken because the low
  // bits of such a generator repeat after short periods, which would make the noise compressible.
  for (uint8_t& b : noise) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
  EXPECT_FALSE(ft::MsgWriter::isCompressible(noise.data(), noise.size()));
}
