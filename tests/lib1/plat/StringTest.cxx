/*
 * Checks the string helpers, from copying and cutting to parsing, wildcards and mnemonics. Several
 * of them move a cursor or edit a buffer in place, so the checks within a test build on each other
 * and their order matters.
 */
#include "lib1/plat/String.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

TEST(String, CopiesDuplicateAndNullStaysNull) {
  plat::String a("text");
  plat::String b = a;
  EXPECT_NE(a.get(), b.get());
  EXPECT_STREQ("text", b);
  EXPECT_EQ(nullptr, plat::strDup(nullptr).get());
  EXPECT_STREQ("te", plat::strDup("text", 2));
  // The limit is 4, but the copy stops at the embedded zero.
  EXPECT_STREQ("ab", plat::strDup("ab\0cd", 4));
  EXPECT_EQ(0u, plat::strLenMax(nullptr, 5));
  EXPECT_EQ(3u, plat::strLenMax("abcdef", 3));
}

TEST(String, FixedBuffersCutWithoutSplittingACharacter) {
  char small[4];
  // The result is the full source length, not the 3 bytes kept, so a result of at least the buffer
  // size means the text was cut.
  EXPECT_EQ(10u, plat::strCopy(small, "0123456789", sizeof(small)));
  EXPECT_STREQ("012", small);

  char buf[256];
  std::string filler(254, 'a');
  plat::strCopy(buf, filler.c_str(), sizeof(buf));
  // The two-byte character would need 254 + 2 + 1 = 257 bytes. It is left out whole instead of
  // leaving half of it behind, so the length stays 254 although 255 is returned.
  EXPECT_EQ(255u, plat::strAppend(buf, sizeof(buf), "\xC3\xA9"));
  EXPECT_EQ(254u, strlen(buf));
  plat::strCopy(buf, filler.c_str(), sizeof(buf));
  plat::appendFormat(buf, sizeof(buf), "%s", "\xE2\x82\xAC");
  EXPECT_EQ(254u, strlen(buf));

  char exact[6] = "ab";
  plat::strAppend(exact, sizeof(exact), "c\xC3\xA9z");  // the é ends at the last byte
  EXPECT_STREQ("abc\xC3\xA9", exact);

  char chars[5] = "";
  plat::appendChars(chars, sizeof(chars), 'x', 10);
  EXPECT_STREQ("xxxx", chars);
}

TEST(String, StartsAndEndsWithNullRules) {
  EXPECT_TRUE(plat::startsWith("prefix", "pre"));
  EXPECT_FALSE(plat::startsWith("pr", "pre"));
  EXPECT_TRUE(plat::endsWith("file.po", ".po"));
  EXPECT_FALSE(plat::endsWith("po", ".po"));
  // Null is treated as an empty string on either side.
  EXPECT_TRUE(plat::startsWith(nullptr, ""));
  EXPECT_TRUE(plat::endsWith(nullptr, nullptr));
  EXPECT_FALSE(plat::startsWith(nullptr, "a"));
}

TEST(String, SplittingInPlace) {
  // Splitting writes terminators into the text, so these are writable arrays and not literals. The
  // last piece sets the cursor to null, and a null cursor yields null, which ends a loop.
  char text[] = "a,b";
  char* cursor = text;
  EXPECT_STREQ("a", plat::strSplit(cursor, ','));
  EXPECT_STREQ("b", plat::strSplit(cursor, ','));
  EXPECT_EQ(nullptr, cursor);
  EXPECT_EQ(nullptr, plat::strSplit(cursor, ','));

  char any[] = "k=v;x";
  cursor = any;
  char found;
  EXPECT_STREQ("k", plat::strSplitAny(cursor, "=;", &found));
  EXPECT_EQ('=', found);
  EXPECT_STREQ("v", plat::strSplitAny(cursor, "=;", &found));
  EXPECT_EQ(';', found);
  EXPECT_STREQ("x", plat::strSplitAny(cursor, "=;", &found));
  EXPECT_EQ('\0', found);

  char path[] = "a/b/c";
  cursor = path;
  // Takes the part after the last separator and cuts it off the cursor's text; without a separator
  // the whole text is returned and the cursor becomes null.
  EXPECT_STREQ("c", plat::strSplitLast(cursor, '/'));
  EXPECT_STREQ("a/b", cursor);
  char bare[] = "abc";
  cursor = bare;
  EXPECT_STREQ("abc", plat::strSplitLast(cursor, '/'));
  EXPECT_EQ(nullptr, cursor);
}

TEST(String, IntegerParsing) {
  struct Case { const char* text; int base; bool ok; int value; };
  // The whole text must be a number that fits. Base 0 reads the prefix, so "0x10" is 16 and "010"
  // is 8. The smallest int is written as a subtraction because 2147483648 is not an int literal.
  const Case cases[] = {
    {"2147483647", 10, true, 2147483647}, {"2147483648", 10, false, 0},
    {"-2147483648", 10, true, -2147483647 - 1}, {" +7", 10, true, 7},
    {"0x10", 0, true, 16}, {"010", 0, true, 8}, {"12abc", 10, false, 0},
    {"", 10, false, 0}, {"x", 10, false, 0},
  };
  for (const Case& c : cases) {
    // The 99 shows that a failed parse stores 0 instead of leaving the old value.
    int v = 99;
    EXPECT_EQ(c.ok, plat::parseInt(&v, c.text, c.base)) << c.text;
    EXPECT_EQ(c.value, v) << c.text;
  }
  const char* cursor = "12abc";
  int v;
  // A preset errno proves that a successful read leaves it as it was.
  errno = EINTR;
  EXPECT_TRUE(plat::readInt(&v, cursor, 10));
  EXPECT_EQ(EINTR, errno);
  EXPECT_EQ(12, v);
  EXPECT_STREQ("abc", cursor);
  // A failed read does not move the cursor.
  EXPECT_FALSE(plat::readInt(&v, cursor, 10));
  EXPECT_STREQ("abc", cursor);

  unsigned int u = 5;
  EXPECT_TRUE(plat::parseUInt(&u, "4294967295", 10));
  EXPECT_EQ(4294967295u, u);
  EXPECT_FALSE(plat::parseUInt(&u, "4294967296", 10));
  cursor = "-1";
  // A minus sign is refused outright, even for " -0", where strtoul would accept and wrap.
  EXPECT_FALSE(plat::readUInt(&u, cursor, 10));
  EXPECT_EQ(0u, u);
  EXPECT_FALSE(plat::parseUInt(&u, " -0", 10));

  cursor = "nope";
  EXPECT_THROW(plat::readIntOrThrow(cursor, 10), plat::BadInt);
}

TEST(String, EditingOwnedStrings) {
  plat::String s(" \t text  \n");
  plat::trimRight(s);
  plat::trimLeft(s);
  EXPECT_STREQ("text", s);
  plat::String hex("0123456789");
  // Groups count from the left and no separator follows the last one, even when it is full, as in
  // "ab cd".
  plat::insertEvery(hex, ':', 4);
  EXPECT_STREQ("0123:4567:89", hex);
  plat::String even("abcd");
  plat::insertEvery(even, ' ', 2);
  EXPECT_STREQ("ab cd", even);
  plat::toUpper(s);
  EXPECT_STREQ("TEXT", s);
  plat::StringList list;
  plat::addUnique(list, "a");
  // Null counts as an entry of its own, so four calls leave two entries.
  plat::addUnique(list, nullptr);
  plat::addUnique(list, "a");
  plat::addUnique(list, nullptr);
  EXPECT_EQ(2u, list.size());
}

TEST(String, Secrets) {
  char secret[] = "hunter2";
  plat::wipe(secret, sizeof(secret));
  for (char c : secret) EXPECT_EQ(0, c);
  EXPECT_TRUE(plat::constTimeEqual("abcd", "abcd", 4));
  EXPECT_FALSE(plat::constTimeEqual("abcd", "abce", 4));
  EXPECT_TRUE(plat::constTimeEqual("x", "y", 0));
  plat::String v("old");
  plat::wipeAndReplace(v, plat::String("new"));
  EXPECT_STREQ("new", v);
}

TEST(String, WildcardMatch) {
  struct Case { const char* pattern; const char* name; bool cs; int flags; bool match; };
  // A star is a wildcard only with its flag, and the pattern must cover the whole name: "a*b"
  // fails on "abc". A star may also match nothing.
  const Case cases[] = {
    {"Conn*", "connection", false, plat::WildcardStar, true},
    {"Conn*", "connection", false, 0, false},
    {"Conn*", "connection", true, plat::WildcardStar, false},
    {"*", "", false, plat::WildcardStar, true},
    {"a*b*c", "axxbyyc", false, plat::WildcardStar, true},
    {"a*b", "ab", false, plat::WildcardStar, true},
    {"a*b", "abc", false, plat::WildcardStar, false},
    {"abc**", "abc", false, plat::WildcardStar, true},
    {"a*", "*", false, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.match, plat::wildcardMatch(c.pattern, c.name, c.cs, c.flags))
      << c.pattern << " " << c.name;
}

TEST(String, StripMnemonic) {
  char label[] = "&Save && exit";
  char* pos = nullptr;
  // The returned character is the one after the single "&", and pos points at it in the shortened
  // label; "&&" becomes a plain "&".
  EXPECT_EQ('S', plat::stripMnemonic(label, &pos));
  EXPECT_STREQ("Save & exit", label);
  EXPECT_EQ(label, pos);
  char accented[] = "Fen&\xC3\xAAtre&";
  // The result is a code point, not a byte: C3 AA decodes to 0xEA. The "&" at the end marks
  // nothing and is dropped.
  EXPECT_EQ(0xEA, plat::stripMnemonic(accented, nullptr));
  EXPECT_STREQ("Fen\xC3\xAAtre", accented);
  char none[] = "Plain";
  EXPECT_EQ(0, plat::stripMnemonic(none, &pos));
  EXPECT_EQ(nullptr, pos);
}
