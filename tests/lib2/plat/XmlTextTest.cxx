/*
 * Checks the helpers that work on plain text: error names, escaping, encoding guesses, number
 * parsing with defaults, and Base64. EscapeBuffer and Base64Buffer return plain pointers, and a
 * test that calls one buffer repeatedly compares or copies each result before the next call.
 * Failures are reported as codes beside the result, and some of them still come with usable data.
 */
#include "lib2/plat/XmlBase64.h"
#include "lib2/plat/XmlText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

  TEST(XmlText, ErrorTexts) {
    EXPECT_STREQ("No error", xml::errorText(0));
    EXPECT_STREQ("Warning: Unmatched end tag", xml::errorText(1));
    EXPECT_STREQ("Error: Base64 decode output buffer is too small", xml::errorText(20));
    // Codes outside the table, below or above it, give a fixed text.
    EXPECT_STREQ("Unknown", xml::errorText(-1));
    EXPECT_STREQ("Unknown", xml::errorText(99));
  }

  TEST(XmlText, Escaping) {
    xml::EscapeBuffer b;
    EXPECT_STREQ("a&amp;b&lt;c&gt;&quot;&apos;\xC3\xA9", b.escape("a&b<c>\"'\xC3\xA9"));
    // Null is treated as an empty text.
    EXPECT_STREQ("", b.escape(nullptr));
    // A character cut short by the end of the text ends the copy.
    EXPECT_STREQ("x", b.escape("x\xE2\x82"));
    // Must agree with what escape() copies: just the x counts, not the two bytes of the unfinished
    // character.
    EXPECT_EQ(1u, xml::escapedLength("x\xE2\x82"));
  }

  TEST(XmlText, GuessEncoding) {
    auto guess = [](const std::string& s, bool declaration) {
      return xml::guessEncoding(reinterpret_cast<const unsigned char*>(s.data()), s.size(), declaration);
    };
    // Supplies enough bytes to judge, as a text as short as "short" gives 0, meaning undecided.
    const std::string pad(30, 'x');
    EXPECT_EQ(0, guess("short", false));
    EXPECT_EQ(1, guess("\xEF\xBB\xBF" + pad, false));
    EXPECT_EQ(1, guess(pad + "\xC3\xA9", false));
    // E9 followed by a blank is not valid UTF-8, so the guess changes to 2.
    EXPECT_EQ(2, guess(pad + "\xE9 ", false));
    // Blanks around the equals sign and inside the quotes do not hide the encoding name.
    EXPECT_EQ(3, guess("<?xml encoding = ' Shift-JIS'?>" + pad, true));
    EXPECT_EQ(6, guess("<?xml encoding=\"gbk\"?>" + pad, true));
    EXPECT_EQ(2, guess("<?xml encoding=\"ISO-8859-1\"?>" + pad, true));
    // The declaration says UTF-8 but the E9 byte contradicts it, so the result is undecided.
    EXPECT_EQ(0, guess("<?xml encoding=\"UTF-8\"?>\xE9 " + pad, true));
    EXPECT_EQ(1, guess("<?xml version='1.0'?>" + pad, true));
  }

  TEST(XmlText, NumberConversions) {
    EXPECT_EQ(42, xml::toInt("42", 7));
    EXPECT_EQ(7, xml::toInt("", 7));
    EXPECT_EQ(7, xml::toInt(nullptr, 7));
    EXPECT_EQ(-3L, xml::toLong("-3", 0));
    EXPECT_DOUBLE_EQ(2.5, xml::toDouble("2.5", 0));
    EXPECT_STREQ("d", xml::textOr(nullptr, "d"));
    EXPECT_EQ('z', xml::firstCharOr("", 'z'));
  }

  // The plain texts grow by a byte at a time, so each padding length occurs: one byte left over
  // gives two equals signs, two give one, and a full group of three gives none.
  TEST(XmlText, Base64) {
    struct { const char* plain; const char* encoded; } cases[] = {
      { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" },
      { "foob", "Zm9vYg==" }, { "fooba", "Zm9vYmE=" }, { "foobar", "Zm9vYmFy" },
    };
    xml::Base64Buffer b;
    for (const auto& c : cases) {
      EXPECT_STREQ(c.encoded, b.encode(reinterpret_cast<const unsigned char*>(c.plain),
                                       strlen(c.plain), false));
      // Both start with wrong values, so decode has to set them, even for the empty text.
      int code = -1;
      size_t size = 99;
      const unsigned char* d = b.decode(c.encoded, &size, &code);
      ASSERT_NE(nullptr, d);
      EXPECT_EQ(0, code) << c.encoded;
      EXPECT_EQ(std::string(c.plain), std::string(reinterpret_cast<const char*>(d), size));
    }
  }

  TEST(XmlText, Base64LineBreaks) {
    xml::Base64Buffer b;
    std::string bytes(54, 'a');
    std::string one = b.encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), true);
    // 54 bytes are 18 groups of 3, which make 72 characters, plus one line feed.
    EXPECT_EQ(73u, one.size());
    EXPECT_EQ('\n', one.back());
    bytes.push_back('b');  // a padded last group gets no line feed
    std::string two = b.encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), true);
    // The 73 characters from before plus one padded group of 4.
    EXPECT_EQ(77u, two.size());
    EXPECT_EQ('=', two.back());
    size_t size;
    int code;
    const unsigned char* d = b.decode(two.c_str(), &size, &code);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(0, code);
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(d), size));
  }

  TEST(XmlText, Base64Errors) {
    xml::Base64Buffer b;
    size_t size;
    int code;
    // A character outside the alphabet is fatal: the size is 0 and decode returns null.
    EXPECT_EQ(0u, xml::Base64Buffer::decodedSize("Zm9v!", &code));
    EXPECT_EQ(18, code);
    EXPECT_EQ(nullptr, b.decode("Zm9v!", &size, &code));
    EXPECT_EQ(18, code);

    const unsigned char* d = b.decode(" Zm\n9v\tY ", &size, &code);
    ASSERT_NE(nullptr, d);
    // White space is skipped. Zm9v gives "foo", and the lone Y holds too few bits for a byte, so
    // code 17 comes with the data decoded so far.
    EXPECT_EQ(17, code);
    EXPECT_EQ("foo", std::string(reinterpret_cast<const char*>(d), size));

    d = b.decode("Zg==Zm9v", &size, &code);
    ASSERT_NE(nullptr, d);
    // Data after the padding is reported, but the byte before it is still returned.
    EXPECT_EQ(19, code);
    EXPECT_EQ("f", std::string(reinterpret_cast<const char*>(d), size));
  }

}
