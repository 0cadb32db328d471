/*
 * Deflates known text with zlib, feeds it to a ZlibInStream through memory or scripted sources,
 * and compares what comes out. Each test runs once for each pair of engine and threading mode, so
 * all of them must behave alike. Most tests cut the input somewhere, catch the BlockException,
 * feed more and read again from the last checkpoint. The others cover the limit on compressed
 * bytes, a deflate stream continued over two attachments, the end of the data, gzip headers and
 * errors.
 */
#include "lib1/rdr/ByteReader.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/ZlibInStream.h"
#include "tests/lib1/rdr/ScriptedInStream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

  // Deflates each piece with a sync flush, so every piece ends on a byte
  // boundary and later pieces may refer back to earlier ones.
  std::vector<std::string> deflatePieces(const std::vector<std::string>& pieces,
                                         bool raw = false, bool finish = false) {
    // Zeroing the struct leaves the allocator pointers null, which makes zlib use its own
    // allocator.
    z_stream zs{};
    // Negative window bits ask for raw deflate without the zlib header and checksum, as needed
    // inside a gzip member.
    EXPECT_EQ(Z_OK, raw ? deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY)
                        : deflateInit(&zs, 9));
    std::vector<std::string> out;
    for (size_t i = 0; i < pieces.size(); i++) {
      // Each piece gets a single deflate call, so the buffer must hold all of its output; the
      // extra 1024 bytes leave room for headers, flush markers and data that does not shrink.
      std::string buf(pieces[i].size() + 1024, '\0');
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pieces[i].data()));
      zs.avail_in = pieces[i].size();
      zs.next_out = reinterpret_cast<Bytef*>(&buf[0]);
      zs.avail_out = buf.size();
      // Only the last piece may finish the stream, as nothing can be deflated after Z_FINISH.
      deflate(&zs, finish && i + 1 == pieces.size() ? Z_FINISH : Z_SYNC_FLUSH);
      buf.resize(buf.size() - zs.avail_out);
      out.push_back(buf);
    }
    deflateEnd(&zs);
    return out;
  }

  std::string text(size_t n) {
    std::string s;
    // The lines repeat after 97, so the text compresses well and is full of references back to
    // earlier output.
    for (size_t i = 0; s.size() < n; i++) s += "line " + std::to_string(i % 97) + "\n";
    return s.substr(0, n);
  }

  std::string readAll(rdr::InStream& in, size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) s[i] = static_cast<char>(in.readU8());
    return s;
  }

  std::string message(const plat::Exception& e) { return e.str(); }

  std::vector<rdr::InflateEngine> builtEngines() {
    std::vector<rdr::InflateEngine> engines = {rdr::InflateEngine::Zlib};
    if (rdr::Inflater::isalBuilt()) engines.push_back(rdr::InflateEngine::Isal);
    return engines;
  }

  struct Setup {
    rdr::InflateEngine engine;
    bool ahead;  // inflated on the second thread
  };

  std::vector<Setup> setups() {
    std::vector<Setup> all;
    for (rdr::InflateEngine e : builtEngines())
      for (bool ahead : {false, true}) all.push_back({e, ahead});
    return all;
  }

  // Every test runs with each engine built in as the default of new
  // streams, inflating in the reader's thread and ahead of it.
  class ZlibInStream : public ::testing::TestWithParam<Setup> {
  protected:
    // The default engine is shared by all new streams, so the old one is kept here and put back in
    // TearDown; otherwise the choice would leak into later tests.
    void SetUp() override { previous = rdr::Inflater::setDefaultEngine(GetParam().engine); }
    void TearDown() override { rdr::Inflater::setDefaultEngine(previous); }
    void attach(rdr::ZlibInStream& zis, rdr::InStream* source, int bytesIn) {
      zis.setUnderlying(source, bytesIn, GetParam().ahead);
    }
    rdr::InflateEngine previous = rdr::InflateEngine::Zlib;
  };

}

INSTANTIATE_TEST_SUITE_P(Engines, ZlibInStream, ::testing::ValuesIn(setups()),
                         [](const ::testing::TestParamInfo<Setup>& info) {
                           // The suffix must be unique and alphanumeric for gtest, giving for
                           // example ZlibInStream.OneByteAtATime/ZlibAhead.
                           std::string name =
                             info.param.engine == rdr::InflateEngine::Isal ? "Isal" : "Zlib";
                           return info.param.ahead ? name + "Ahead" : name;
                         });

TEST_P(ZlibInStream, TheChosenEngineInflates) {
  rdr::Inflater inflater;
  EXPECT_EQ(GetParam().engine, inflater.engine());
}

TEST_P(ZlibInStream, ASourceSplitAtEveryByteInflatesTheSame) {
  // Two sync-flushed pieces, the second referring back into the first,
  // then the end of the data: each split point gives the same bytes.
  std::string a = text(3000), b = text(2000) + std::string(700, 'x');
  std::vector<std::string> z = deflatePieces({a, b}, false, true);
  std::string all = z[0] + z[1];
  // Both ends are included: at 0 the first chunk is empty and gives no bytes, and at all.size()
  // the first chunk is already everything.
  for (size_t cut = 0; cut <= all.size(); cut++) {
    ScriptedInStream src(1 << 16);
    src.feed(all.substr(0, cut));
    rdr::ZlibInStream zis(1000);
    attach(zis, &src, -1);
    std::string got;
    bool fed = false;
    while (got.size() < a.size() + b.size()) {
      // A read that blocks goes back to the checkpoint, so setting it before each byte lets the
      // loop simply try the same byte again.
      zis.setCheckpoint();
      try {
        got += static_cast<char>(zis.readU8());
      } catch (rdr::BlockException&) {
        // Blocking is right only while the second part is held back; once it is fed, a further
        // block would mean the stream wants input it does not need.
        ASSERT_FALSE(fed) << "split at " << cut << " after " << got.size();
        src.feed(all.substr(cut));
        fed = true;
      }
    }
    ASSERT_EQ(a + b, got) << "split at " << cut;
  }
}

TEST_P(ZlibInStream, BlocksReadIntoTheirPlaceMatchTheStreamAcrossEverySplit) {
  // A few bytes through the window, then a long block inflated straight
  // into its destination, then the window again: wherever the source is
  // cut, the bytes, their order and the position are those of the stream.
  std::string a = text(3000), b = text(2000) + std::string(700, 'x');
  std::vector<std::string> z = deflatePieces({a, b}, false, true);
  std::string all = z[0] + z[1], plain = a + b;
  // Bytes 0 to 9 and 4010 to 5699 go through readU8, and 10 to 4009 are read as one block. The
  // block therefore crosses the border between the two pieces at 3000 and is larger than the 1000
  // the stream is built with.
  const size_t head = 10, block = 4000;
  for (size_t cut = 0; cut <= all.size(); cut += 7) {
    ScriptedInStream src(1 << 16);
    src.feed(all.substr(0, cut));
    rdr::ZlibInStream zis(1000);
    attach(zis, &src, -1);
    std::string got;
    std::string place(block, '\0');
    rdr::ByteReader reader;
    bool fed = false;
    for (;;) {
      try {
        if (got.size() < head || got.size() >= head + block) {
          if (got.size() == plain.size()) break;
          zis.setCheckpoint();
          got += static_cast<char>(zis.readU8());
          continue;
        }
        // After a BlockException the reader is still busy and knows how much of the block it has;
        // starting it again would lose the bytes already put in place.
        if (!reader.busy())
          reader.init(&zis, static_cast<int>(block), reinterpret_cast<uint8_t*>(&place[0]));
        reader.readInto(&zis);
        reader.reset();
        got += place;
        // Bytes inflated straight into the destination must count in the position too: after the
        // block it is 10 + 4000.
        ASSERT_EQ(static_cast<int>(got.size()), zis.pos()) << "split at " << cut;
      } catch (rdr::BlockException&) {
        ASSERT_FALSE(fed) << "split at " << cut << " after " << got.size();
        src.feed(all.substr(cut));
        fed = true;
      }
    }
    ASSERT_EQ(plain, got) << "split at " << cut;
  }
}

TEST_P(ZlibInStream, OneByteAtATime) {
  std::string plain = text(20000);
  std::vector<std::string> z = deflatePieces({plain.substr(0, 7000), plain.substr(7000)});
  std::string all = z[0] + z[1];
  // All chunks are queued before reading starts, so no read has to block, yet each refill brings a
  // single byte.
  ScriptedInStream src(1);
  for (char c : all) src.feed(std::string(1, c));
  rdr::ZlibInStream zis(512);
  attach(zis, &src, static_cast<int>(all.size()));
  std::string got;
  while (got.size() < plain.size()) {
    zis.setCheckpoint();
    got += static_cast<char>(zis.readU8());
  }
  EXPECT_EQ(plain, got);
  // The flush marker after the last output is drained as a rectangle's is.
  while (zis.getBytesIn() > 0) zis.reset();
  EXPECT_EQ(all.size(), static_cast<size_t>(src.pos()));
}

TEST_P(ZlibInStream, InflatesAcrossASplitSourceAndReplaysFromTheCheckpoint) {
  std::string plain = text(5000);
  std::string z = deflatePieces({plain})[0];
  ScriptedInStream src(4096);
  src.feed(z.substr(0, z.size() / 2));
  rdr::ZlibInStream zis(8192);
  attach(zis, &src, -1);

  zis.setCheckpoint();
  char buf[8192];
  // Half of the compressed data cannot give all 5000 bytes, so the read blocks, and the position
  // has to be back at the checkpoint, 0.
  EXPECT_THROW(zis.readBytes(buf, 5000), rdr::BlockException);
  EXPECT_EQ(0, zis.pos());
  int refillsBefore = src.refills;

  src.feed(z.substr(z.size() / 2));
  // The bytes are checked through the returned pointer, as readBytes need not have put them in
  // buf.
  const uint8_t* p = zis.readBytes(buf, 5000);
  EXPECT_EQ(plain, std::string(reinterpret_cast<const char*>(p), 5000));
  // The second half is one chunk and fits the source's buffer, so one more refill must be enough;
  // the first half is not fetched again.
  EXPECT_EQ(refillsBefore + 1, src.refills);
}

TEST_P(ZlibInStream, LimitOnCompressedBytes) {
  std::string z = deflatePieces({text(3000)})[0];
  // Makes sure that the limit of 10 used below really cuts the data short.
  ASSERT_GT(z.size(), 20u);
  rdr::MemInStream src(z.data(), z.size());
  rdr::ZlibInStream zis;
  attach(zis, &src, 10);
  try {
    readAll(zis, 3000);
    FAIL();
  } catch (plat::Exception& e) {
    EXPECT_EQ("ZlibInStream: exceeded bytesIn", message(e));
  }
  // The source stops exactly at the limit, so whatever follows the compressed data there is left
  // for its next reader.
  EXPECT_EQ(10, src.pos());
  EXPECT_EQ(0, zis.getBytesIn());
}

TEST_P(ZlibInStream, SecondAttachmentContinuesTheSameDeflateStream) {
  std::string a = text(2000), b = text(2500);
  std::vector<std::string> z = deflatePieces({a, b});
  rdr::ZlibInStream zis;
  rdr::MemInStream first(z[0].data(), z[0].size());
  attach(zis, &first, static_cast<int>(z[0].size()));
  EXPECT_EQ(a, readAll(zis, a.size()));
  EXPECT_EQ(0, zis.getBytesIn());
  rdr::MemInStream second(z[1].data(), z[1].size());
  // The second piece has no zlib header and may refer back into the first, so attaching a new
  // source must keep the inflater's state and window.
  attach(zis, &second, static_cast<int>(z[1].size()));
  EXPECT_EQ(b, readAll(zis, b.size()));
}

TEST_P(ZlibInStream, ARectangleLeftHalfReadGivesTheNextOneOnlyItsOwnBytes) {
  // A megabyte, part of it incompressible, is many blocks and pieces for
  // the thread. Half is read from a source arriving in chunks, the rest
  // drained and dropped as a rectangle's leftovers are; the next
  // attachment then reads exactly its own bytes.
  std::string noise(400000, '\0');
  uint32_t seed = 12345;
  // The multiplication wraps at 32 bits, which is defined for unsigned values, and the top byte is
  // taken. A fixed seed gives the same noise in each run.
  for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
  std::string a = noise + text(600000), b = text(50000) + noise.substr(0, 9000);
  std::vector<std::string> z = deflatePieces({a, b});
  ScriptedInStream src(1 << 16);
  // Rounding up makes seven chunks enough for the whole piece, the last one being shorter.
  const size_t chunk = z[0].size() / 7 + 1;
  size_t given = 0;
  auto giveMore = [&] {
    // Asking for more when everything was given would mean that the stream waits for input beyond
    // this attachment's bytes.
    ASSERT_LT(given, z[0].size());
    src.feed(z[0].substr(given, chunk));
    given += chunk;
  };
  giveMore();
  rdr::ZlibInStream zis(1 << 18);
  attach(zis, &src, static_cast<int>(z[0].size()));
  std::string got;
  char buf[5000];
  while (got.size() < a.size() / 2) {
    // Sizes run from 1 to 4999, so they fit buf and end at odd places: the first reads are 1, 2, 4
    // and 8 bytes.
    size_t n = 1 + got.size() % 4999;
    zis.setCheckpoint();
    try {
      got.append(reinterpret_cast<const char*>(zis.readBytes(buf, n)), n);
    } catch (rdr::BlockException&) {
      // Nothing was appended to got, so the next round works out the same n and repeats the read
      // from the checkpoint.
      giveMore();
    }
  }
  EXPECT_EQ(a.substr(0, got.size()), got);
  for (;;) {
    try {
      while (zis.getBytesIn() > 0) zis.reset();
      break;
    } catch (rdr::BlockException&) {
      giveMore();
    }
  }
  // The unread output is dropped only after the compressed bytes are drained: the engine must
  // still have inflated them, as the next piece may refer back to them.
  zis.discardHeld();
  EXPECT_EQ(z[0].size(), static_cast<size_t>(src.pos()));

  rdr::MemInStream second(z[1].data(), z[1].size());
  attach(zis, &second, static_cast<int>(z[1].size()));
  EXPECT_EQ(b, readAll(zis, b.size()));
}

TEST_P(ZlibInStream, EndOfDeflateDataEndsTheStreamInsteadOfSpinning) {
  std::string plain = "short and final";
  std::string z = deflatePieces({plain}, false, true)[0] + "trailing junk";
  rdr::MemInStream src(z.data(), z.size());
  rdr::ZlibInStream zis;
  attach(zis, &src, -1);
  EXPECT_EQ(plain, readAll(zis, plain.size()));
  // Without a limit on compressed bytes, only the deflate end marker tells the stream to stop; the
  // junk after it must not be taken for data. reset() has to throw as well, or a caller draining
  // in a loop would never get out.
  EXPECT_THROW(zis.readU8(), rdr::EndOfStream);
  EXPECT_THROW(zis.reset(), rdr::EndOfStream);
}

TEST_P(ZlibInStream, GzipMemberWithNameAndHeaderCrc) {
  std::string plain = text(1000);
  // Raw deflate, since the gzip header written by hand takes the place of the zlib one.
  std::string deflated = deflatePieces({plain}, true, true)[0];
  // Flags: FHCRC | FNAME.
  std::string gz = std::string("\x1f\x8b\x08\x0a" "\0\0\0\0" "\0\x03", 10) +
                   std::string("name.txt\0", 9) + std::string("\x12\x34", 2) + deflated;
  // No gzip trailer follows the deflate data; the test reads just the plain bytes and does not ask
  // for what comes after them.
  rdr::MemInStream src(gz.data(), gz.size());
  rdr::ZlibInStream zis(0, true);
  attach(zis, &src, -1);
  EXPECT_EQ(plain, readAll(zis, plain.size()));
}

TEST_P(ZlibInStream, Failures) {
  // The third byte is the compression method; 9 is not deflate, which is 8. The header is checked
  // while attaching, so attach itself throws.
  rdr::MemInStream badGzip("\x1f\x8b\x09\x00", 4);
  rdr::ZlibInStream gz(0, true);
  try {
    attach(gz, &badGzip, -1);
    FAIL();
  } catch (plat::Exception& e) {
    EXPECT_EQ("Bad gzip header", message(e));
  }

  rdr::ZlibInStream unattached;
  try {
    unattached.readU8();
    FAIL();
  } catch (plat::Exception& e) {
    EXPECT_EQ("ZlibInStream overrun: no underlying stream", message(e));
  }

  // 78 9c is a valid zlib header. In the 0xff after it the lowest bit marks the last block and the
  // next two, both set, are the reserved block type, so inflating fails at once.
  rdr::MemInStream corrupt("\x78\x9c\xff\xff\xff\xff", 6);
  rdr::ZlibInStream zis;
  attach(zis, &corrupt, -1);
  try {
    zis.readU8();
    FAIL();
  } catch (plat::Exception& e) {
    EXPECT_EQ("ZlibInStream: inflate failed", message(e));
  }

  ScriptedInStream empty;
  rdr::ZlibInStream waiting;
  attach(waiting, &empty, 100);
  // The source has nothing queued and has not ended, so draining the 100 expected bytes has to
  // wait and not report an end.
  EXPECT_THROW(waiting.reset(), rdr::BlockException);
}
