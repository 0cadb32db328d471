/*
 * Checks UTF-8 decoding, encoding, repair, range alignment, Latin-1 conversion and escaping,
 * mostly on malformed or cut-off input. Byte strings are written as hex escapes, and pointers or
 * lengths are compared as well as the text, since callers go on from where a function stopped. Bad
 * input is met in different ways: the decoder returns -1, the encoder throws, and the converters
 * put in a replacement.
 */
#include "lib1/plat/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {
  // The decoder takes the lead byte by value and a cursor already past it, while the length passed
  // counts the lead too. consumed therefore includes the lead, and bytes must not be empty.
  int decode(const std::string& bytes, size_t* consumed = nullptr) {
    const char* cursor = bytes.data() + 1;
    int cp = plat::utf8Decode(static_cast<unsigned char>(bytes[0]), cursor, static_cast<int>(bytes.size()));
    if (consumed) *consumed = cursor - bytes.data();
    return cp;
  }
}

TEST(Utf8, DecoderAcceptsOnlyStrictForms) {
  struct Case { const char* bytes; int cp; };
  // The refused rows are overlong forms (C1 BF would be U+007F), surrogates (ED A0 80 is U+D800),
  // noncharacters (EF B7 90 is U+FDD0), values above U+10FFFF (F4 90 80 80) and bytes that cannot
  // lead.
  const Case cases[] = {
    {"\xC3\xA9", 0xE9}, {"\xE2\x82\xAC", 0x20AC}, {"\xF0\x9F\x98\x80", 0x1F600},
    {"\xEF\xBF\xA5", 0xFFE5}, {"\xF4\x8F\xBF\xBD", 0x10FFFD},
    {"\xC0\x80", -1}, {"\xC1\xBF", -1}, {"\xE0\x80\x80", -1}, {"\xE0\x9F\xBF", -1},
    {"\xF0\x80\x80\x80", -1}, {"\xF0\x8F\xBF\xBF", -1},
    {"\xED\xA0\x80", -1}, {"\xED\xBF\xBF", -1},
    {"\xEF\xBF\xBE", -1}, {"\xEF\xBF\xBF", -1}, {"\xF0\x9F\xBF\xBE", -1}, {"\xEF\xB7\x90", -1},
    {"\xF4\x90\x80\x80", -1}, {"\x80", -1}, {"\xBF", -1}, {"\xF8\x88\x80\x80\x80", -1},
    {"\xFF", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.cp, decode(c.bytes)) << std::hex << c.cp << " " << c.bytes;
}

TEST(Utf8, DecoderCursorOnFailure) {
  std::string cut = "\xE2\x82";  // three-byte lead, two bytes available
  size_t used;
  EXPECT_EQ(-1, decode(cut, &used));
  // With too few bytes the cursor stays just behind the lead.
  EXPECT_EQ(1u, used);
  // The literal is split because a hex escape would otherwise take the A as another digit.
  std::string broken = "\xE2\x82" "A";
  EXPECT_EQ(-1, decode(broken, &used));
  // The cursor stops on the A, which is no continuation byte, so the A survives the repair and the
  // two bytes before it become one U+FFFD.
  EXPECT_EQ(2u, used);
  EXPECT_STREQ("\xEF\xBF\xBD" "A", plat::utf8Sanitise(broken.c_str()));
}

TEST(Utf8, EncodeAndRange) {
  char buf[8];
  char* p = buf;
  plat::utf8Encode(0x1F600, p);
  EXPECT_EQ(std::string("\xF0\x9F\x98\x80"), std::string(buf, p));
  p = buf;
  EXPECT_THROW(plat::utf8Encode(0x110000, p), plat::Exception);
  // The cursor has not moved, so nothing counts as written.
  EXPECT_EQ(buf, p);
  const char* text = "a\xC3\xA9";
  const char* c = text + 3;
  plat::utf8Prev(c, text);
  EXPECT_EQ(text + 1, c);
  plat::utf8Prev(c, text);
  EXPECT_EQ(text, c);
  plat::utf8Prev(c, text);
  EXPECT_EQ(text, c);  // never before the limit
  const char* emoji = "x\xF0\x9F\x98\x80";
  c = emoji + 5;
  plat::utf8Prev(c, nullptr);
  EXPECT_EQ(emoji + 1, c);
  const char* stray = "\x80\x80\x80\x80\x80\x80";
  c = stray + 6;
  plat::utf8Prev(c, nullptr);
  // Six continuation bytes have no lead to find, so the step ends at 6 - 4 = 2.
  EXPECT_EQ(stray + 2, c);  // four bytes back at most
}

TEST(Utf8, ValidationWidthAndRepair) {
  EXPECT_TRUE(plat::isValidUtf8("a\xC3\xA9"));
  EXPECT_FALSE(plat::isValidUtf8("a\xC3"));
  const char* t = "ab\xC3\xA9";
  EXPECT_FALSE(plat::isValidUtf8(t, t + 3));
  // Counting ends at the malformed byte, so zz adds nothing.
  EXPECT_EQ(2, plat::utf8DisplayWidth("ab\x80zz"));
  // The limit is in bytes: the two-byte character would end at 3, so it is dropped whole.
  EXPECT_STREQ("a", plat::utf8Sanitise("a\xC3\xA9", nullptr, 2));
  EXPECT_STREQ("a\xC3\xA9", plat::utf8Sanitise("a\xC3\xA9", nullptr, 3));
  EXPECT_STREQ("\xEF\xBF\xBD\xEF\xBF\xBD", plat::utf8Sanitise("\x80\xFF"));
}

TEST(Utf8, AlignRange) {
  const char* text = "a\xC3\xA9";
  // Offset 2 lies inside the two-byte character and moves forward to 3, which leaves length 0.
  int off = 2, len = 1;
  plat::utf8AlignRange(text, &off, &len);
  EXPECT_EQ(3, off);
  EXPECT_EQ(0, len);
  // The end, 1 + 1 = 2, falls inside the character and moves out to 3.
  off = 1, len = 1;
  plat::utf8AlignRange(text, &off, &len);
  EXPECT_EQ(1, off);
  EXPECT_EQ(2, len);
  // A negative offset becomes 0 and a negative length reaches to the end of the text.
  off = -5, len = -1;
  plat::utf8AlignRange(text, &off, &len);
  EXPECT_EQ(0, off);
  EXPECT_EQ(3, len);
}

TEST(Utf8, Latin1Conversion) {
  // The euro sign becomes 0x80, as in Windows-1252; the snowman has no single byte and becomes a
  // question mark.
  EXPECT_STREQ("\xE9\x80?", plat::utf8ToLatin1("\xC3\xA9\xE2\x82\xAC\xE2\x98\x83"));
  EXPECT_STREQ("?x", plat::utf8ToLatin1("\xC3x"));
  char* end = nullptr;
  plat::String u = plat::latin1ToUtf8("\x80\xFF", nullptr, &end);
  EXPECT_STREQ("\xE2\x82\xAC\xC3\xBF", u);
  // Three bytes for the euro sign plus two for the last character.
  EXPECT_EQ(u.get() + 5, end);
  plat::MBuf<unsigned char> buf;
  plat::latin1ToUtf8(2, "\xE9z", buf);
  ASSERT_EQ(3, buf.length());
  EXPECT_EQ(0xC3, buf[0]);
  // Source and destination are the same buffer, so the conversion must not spoil input it has yet
  // to read.
  plat::utf8ToLatin1(buf.length(), reinterpret_cast<const char*>(buf.data()), buf);
  ASSERT_EQ(2, buf.length());
  EXPECT_EQ(0xE9, buf[0]);
  // A counted buffer may hold NULs: converted like any byte, never read past.
  plat::latin1ToUtf8(3, std::string("a\0\xE9", 3).data(), buf);
  ASSERT_EQ(4, buf.length());
  EXPECT_EQ(0, buf[1]);
  EXPECT_EQ(0xA9, buf[3]);
  EXPECT_DEATH(plat::latin1ToUtf8(nullptr, "x"), "Assertion .lStart .. .lEnd. failed");
}

TEST(Utf8, EscapeNonPrintable) {
  struct Case { const char* in; const char* out; };
  // The escape character is doubled. Control bytes show as ^ and the byte with bit 0x40 flipped:
  // tab, 0x09, gives I. Bytes of malformed sequences get M and are shown without their top bit:
  // 0xC3 leaves 0x43, so M-C, and 0x80 leaves 0, so M^@. Valid sequences pass unchanged.
  const Case cases[] = {
    {"a~b", "a~~b"}, {"\t", "~^I"}, {"\n", "~^J"}, {"\x7F", "~^?"},
    {"\xFF", "~M^?"}, {"\x80", "~M^@"}, {"\xA0", "~M^`"}, {"\xC3" "C", "~M-CC"},
    {"\xC3\xA9", "\xC3\xA9"}, {"\xE2\x82" "A", "~M-b~M^BA"}, {"\xED\xA0\x80", "~M-m~M^`~M^@"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.out, plat::escapeNonPrintable(c.in, '~')) << c.out;
}
