#ifndef TESTS_LIB2_CRYPTO_RECORDFIXTURE_H
#define TESTS_LIB2_CRYPTO_RECORDFIXTURE_H

// Helpers for the record-stream tests, and a toy protection for the bases:
// payload XOR 0x5a, a 4-byte checksum over the length bytes and the masked
// payload as the tag.

#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/OutStream.h"
#include "lib2/crypto/TaggedInStream.h"
#include "lib2/crypto/TaggedOutStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace cryptotest {

using Bytes = std::vector<uint8_t>;

class Checksum {
public:
  void add(const uint8_t* data, int length) {
    for (int i = 0; i < length; i++) value = (value ^ data[i]) * 16777619u;
  }
  void put(uint8_t* tag) const {
    for (int i = 0; i < 4; i++) tag[i] = static_cast<uint8_t>(value >> (8 * i));
  }
  uint32_t value = 2166136261u;
};

class TestOutStream : public crypto::TaggedOutStream {
public:
  explicit TestOutStream(rdr::OutStream* under, int maxPayload = 0)
    : TaggedOutStream(under, 4, maxPayload) {}

protected:
  void sealRecord() override {
    Checksum sum;
    sum.add(record(), 2);
    for (int i = 0; i < plainLen(); i++) payload()[i] ^= 0x5a;
    sum.add(payload(), plainLen());
    sum.put(payload() + plainLen());
  }
};

class TestInStream : public crypto::TaggedInStream {
public:
  TestInStream(rdr::InStream* under, bool inPlace, int bufSize = 0)
    : TaggedInStream(under, 4, inPlace, bufSize), inPlace(inPlace) {}

  bool deferTags = false;
  int recordsStarted = 0;

  void saveState(rdr::OutStream& os) override {
    TaggedInStream::saveState(os);
    os.writeU32(sum.value);
  }
  void restoreState(rdr::InStream& is) override {
    TaggedInStream::restoreState(is);
    sum.value = is.readU32();
  }

protected:
  void startRecord(const uint8_t* header, int length) override {
    recordsStarted++;
    sum = Checksum();
    sum.add(header, length);
  }
  void processBody(uint8_t* data, int length) override {
    sum.add(data, length);
    uint8_t* plain = inPlace ? data : pendingEnd();
    for (int i = 0; i < length; i++) plain[i] = data[i] ^ 0x5a;
    if (!inPlace) addPending(length);
  }
  bool verifyTag(const uint8_t* tag) override {
    uint8_t expected[4];
    sum.put(expected);
    if (memcmp(expected, tag, 4) != 0) throw plat::Exception("test tag failure");
    return !deferTags;
  }

private:
  bool inPlace;
  Checksum sum;
};

// The wire form of the given payloads, one record each; unlike the writer
// this also makes records without payload.
inline Bytes testRecords(const std::vector<Bytes>& payloads) {
  Bytes wire;
  for (const Bytes& p : payloads) {
    size_t at = wire.size();
    wire.push_back(static_cast<uint8_t>(p.size() >> 8));
    wire.push_back(static_cast<uint8_t>(p.size()));
    for (uint8_t b : p) wire.push_back(b ^ 0x5a);
    Checksum sum;
    sum.add(wire.data() + at, static_cast<int>(wire.size() - at));
    wire.resize(wire.size() + 4);
    sum.put(wire.data() + wire.size() - 4);
  }
  return wire;
}

inline Bytes pattern(size_t length, int seed = 0) {
  Bytes b(length);
  for (size_t i = 0; i < length; i++) b[i] = static_cast<uint8_t>(i * 7 + seed);
  return b;
}

// Payload lengths of the records in a wire form with the given tag length.
inline std::vector<int> recordLengths(const uint8_t* data, size_t length, int tagLength) {
  std::vector<int> lengths;
  size_t at = 0;
  while (at + 2 <= length) {
    int len = data[at] << 8 | data[at + 1];
    lengths.push_back(len);
    at += 2 + static_cast<size_t>(len) + static_cast<size_t>(tagLength);
  }
  return lengths;
}

// Every readable byte, checkpointed as it goes; stops when reading would block.
inline Bytes drain(rdr::InStream& in) {
  Bytes got;
  while (in.avail() > 0 || in.check(false, 1)) {
    got.insert(got.end(), in.getPtr(), in.getEnd());
    in.setPtr(in.getEnd());
    in.setCheckpoint();
  }
  return got;
}

// The message of the exception the call throws.
template <typename Call> std::string errorFrom(Call call) {
  try {
    call();
  } catch (plat::Exception& e) {
    return e.str();
  }
  return "no exception";
}

struct BitFlip {
  size_t at;
  uint8_t bit;
};

// Each flip alone makes the stream that make() builds over the records
// throw error, with nothing readable.
template <typename Make>
void expectFlipsFail(const Bytes& good, std::initializer_list<BitFlip> flips, Make make,
                     const std::string& error) {
  for (const BitFlip& f : flips) {
    Bytes wire = good;
    wire[f.at] ^= f.bit;
    rdr::MemInStream under(wire.data(), wire.size());
    auto in = make(&under);
    EXPECT_EQ(error, errorFrom([&] { in->check(false, 1); })) << "byte " << f.at;
    EXPECT_EQ(0u, in->avail());
  }
}

}

#endif
