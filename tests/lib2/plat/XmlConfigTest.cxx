/*
 * Checks that a plat::Configuration can be written as XML and read back, and that unusable
 * documents are refused with fixed messages. Parameters are built on a local Configuration, turned
 * into a string by written() and matched as text, either whole or by a single line. Reading goes
 * the other way: a document fills a Configuration, and the parameters are then looked up by name
 * and cast to their type. Errors arrive as plat::Exception, which readError() turns into text so
 * that a table can hold the cases.
 */
#include "lib2/plat/XmlConfig.h"

#include "tests/support/SecretPart.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

  // The fixed part of every document, byte for byte, kept apart from the
  // code that writes it.
  std::string header() {
    std::ifstream in(ZOR_SOURCE_DIR "/tests/lib2/plat/XmlConfigHeader.xml", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The closing nullptr marks the end of the list, as no count is passed with it. The three names
  // before it give the range 0 to 2 in the written document.
  const char* const modes[] = { "Off", "On", "Auto", nullptr };

  // The string copies the characters before the temporary that owns them is destroyed at the end
  // of the return statement.
  std::string written(const plat::Configuration& conf, bool useKeys = false) {
    return plat::XmlConfig::write(&conf, useKeys).get();
  }

  // An empty result means the read went through. A case that wrongly succeeds therefore shows up
  // as a mismatch with its expected message.
  std::string readError(const char* document) {
    plat::Configuration conf("Read");
    try {
      plat::XmlConfig::read(&conf, document);
    } catch (const plat::Exception& e) {
      return e.str();
    }
    return "";
  }

  // Parameters come out sorted by name without regard to case, so "mode" stands between "Flag" and
  // "Password". Those of a child Configuration are merged in, and "_Hidden" is left out.
  TEST(XmlConfig, WritesTheDocument) {
    plat::Configuration conf("Test");
    plat::Configuration child("Child");
    conf.addChild(&child, true);
    plat::BoolParameter flag("Flag", "A & B", true, false, &conf);
    flag.setParam("0", 50);
    // Set after the value for priority 50 but expected before it: values are listed by rising
    // priority, with the default last at 100.
    flag.setParam("1", 0);
    plat::EnumParameter mode("mode", "How", "On", modes, true, &child);
    plat::IntParameter count("Count", "Times", 3, false, &conf, 1, 9);
    plat::StringParameter hidden("_Hidden", "Not listed", "x", false, &conf);
    plat::StringParameter password("Password", "Secret \"pw\"", "", false, &conf, true);
    // The last constructor argument of password makes each of its values print as <hidden>, even
    // the empty default.
    password.setParam("s3cret", 50);
    plat::StringParameter proxy("Proxy", "Where", "", false, &conf);
    // Here just the part that the function picks out is masked, so the user and the host stay
    // readable and the empty default stays empty.
    proxy.setSecretPart(zortest::passwordBeforeAt);
    proxy.setParam("ann:s3cret@proxy", 50);

    // The comparison covers blanks and line breaks too, such as the missing break between advanced
    // and min. A change in layout fails here even if the XML means the same.
    std::string expected = header() +
      "\n<config>\n"
      "<int    name=\"Count\"\n"
      "        description=\"Times\"\n"
      "        advanced=\"false\"        min=\"1\"\n"
      "        max=\"9\">\n"
      "    <value data=\"3\" priority=\"100\"/>\n"
      "</int>\n"
      "<bool   name=\"Flag\"\n"
      "        description=\"A &amp; B\"\n"
      "        advanced=\"false\">\n"
      "    <value data=\"1\" priority=\"0\"/>\n"
      "    <value data=\"0\" priority=\"50\"/>\n"
      "    <value data=\"1\" priority=\"100\"/>\n"
      "</bool>\n"
      "<enum   name=\"mode\"\n"
      "        description=\"How\"\n"
      "        advanced=\"true\"        min=\"0\"\n"
      "        max=\"2\">\n"
      "    <value data=\"On\" priority=\"100\"/>\n"
      "    <opt data=\"Off\"/>\n"
      "    <opt data=\"On\"/>\n"
      "    <opt data=\"Auto\"/>\n"
      "</enum>\n"
      "<string name=\"Password\"\n"
      "        description=\"Secret &quot;pw&quot;\"\n"
      "        advanced=\"false\">\n"
      "    <value data=\"&lt;hidden&gt;\" priority=\"50\"/>\n"
      "    <value data=\"&lt;hidden&gt;\" priority=\"100\"/>\n"
      "</string>\n"
      "<string name=\"Proxy\"\n"
      "        description=\"Where\"\n"
      "        advanced=\"false\">\n"
      "    <value data=\"ann:&lt;hidden&gt;@proxy\" priority=\"50\"/>\n"
      "    <value data=\"\" priority=\"100\"/>\n"
      "</string>\n"
      "</config>\n";
    EXPECT_EQ(expected, written(conf));
    // child was declared after conf and is destroyed before it, so the link is undone while both
    // still exist.
    conf.addChild(&child, false);
  }

  TEST(XmlConfig, DescriptionKeys) {
    plat::Configuration conf("Test");
    plat::BoolParameter keyed("Keyed", plat::TextKey("plat_test_missing_key"), false, false, &conf);
    // The indent and the line feed are part of the search, so the attribute has to fill a line of
    // its own.
    EXPECT_NE(std::string::npos, written(conf, true).find("        locDesc=\"plat_test_missing_key\"\n"));
    // Without keys the translated text stands in; a missing key shows as itself.
    EXPECT_NE(std::string::npos, written(conf, false).find("        description=\"plat_test_missing_key\"\n"));
  }

  // Uses values that are easily lost on the way: markup characters, a negative minimum, a
  // description key and values at priorities other than the default's.
  TEST(XmlConfig, ReadsWhatItWrites) {
    plat::Configuration source("Source");
    plat::BoolParameter flag("Flag", "A & B", true, true, &source);
    flag.setParam("0", 0);
    plat::EnumParameter mode("Mode", "How", "On", modes, false, &source);
    mode.setParam("Auto", 50);
    plat::IntParameter count("Count", "Times", 3, false, &source, -5, 9);
    plat::StringParameter text("Text", plat::TextKey("plat_test_key"), "<v>", false, &source);
    std::string document = written(source, true);

    plat::Configuration conf("Read");
    // Present before the read, so that the failed lookup below shows that reading replaces the
    // contents and does not add to them.
    plat::BoolParameter old("Old", "Replaced", false, false, &conf);
    plat::XmlConfig::read(&conf, document.c_str());
    EXPECT_EQ(nullptr, conf.find("Old"));

    // Found although it was written as "Flag", since names are matched without case. The cast
    // succeeds only if the reader built the type that the element names.
    auto* f = dynamic_cast<plat::BoolParameter*>(conf.find("flag"));
    ASSERT_NE(nullptr, f);
    EXPECT_STREQ("A & B", f->getDescription());
    EXPECT_TRUE(f->isAdvanced());
    EXPECT_EQ(0, f->getPriority());
    EXPECT_FALSE(f->getValue());
    // One value at priority 0 and the default at 100.
    EXPECT_EQ(2u, f->getValues().size());

    auto* m = dynamic_cast<plat::EnumParameter*>(conf.find("Mode"));
    ASSERT_NE(nullptr, m);
    EXPECT_STREQ("Auto", m->getValueName());
    EXPECT_STREQ("Off", m->getNames()[0]);

    auto* c = dynamic_cast<plat::IntParameter*>(conf.find("Count"));
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(-5, c->getMinimum());
    EXPECT_EQ(9, c->getMaximum());
    EXPECT_EQ(3, c->getValue());

    auto* t = dynamic_cast<plat::StringParameter*>(conf.find("Text"));
    ASSERT_NE(nullptr, t);
    EXPECT_STREQ("plat_test_key", t->getDescriptionKey());
    EXPECT_STREQ("<v>", t->getValueText());
    EXPECT_TRUE(t->ownsStrings());

    // The copy writes the same document as the original.
    EXPECT_EQ(document, written(conf, true));
  }

  // The first two documents fail in the XML parser, which adds line and column to the message. The
  // others are sound XML but lack a value, a name, a description, a known type, a priority or the
  // enum's options. In the first, 8 + 31 + 31 = 70 characters precede the closing config tag,
  // hence column 71. What is a mere warning to the parser is an error here.
  TEST(XmlConfig, ReadErrors) {
    struct Case { const char* document; const char* message; };
    const Case cases[] = {
      { "<config><bool name='a' description='d'><value data='1' priority='50'/></config>",
        "XML error 1:71 Warning: Unmatched end tag" },
      { "<other/>", "XML error 0:0 Error: First Tag not found" },
      { "<config><bool name='a' description='d'/></config>", "Incompatible XML config" },
      { "<config><bool description='d'><value data='1' priority='5'/></bool></config>",
        "Incompatible XML config" },
      { "<config><bool name='a'><value data='1' priority='5'/></bool></config>",
        "Incompatible XML config" },
      { "<config><float name='a' description='d'><value data='1' priority='5'/></float></config>",
        "Incompatible XML config" },
      { "<config><int name='a' description='d'><value data='1'/></int></config>",
        "Incompatible XML config" },
      { "<config><enum name='a' description='d'><value data='x' priority='5'/></enum></config>",
        "Incompatible XML config" },
    };
    for (const Case& c : cases)
      EXPECT_EQ(c.message, readError(c.document)) << c.document;
  }

  TEST(XmlConfig, PartialReadsAndFilters) {
    plat::Configuration conf("Read");
    const char* document =
      "<config>"
      "<bool name='Kept' description='d'><value data='1' priority='5'/></bool>"
      "<int name='Skipped' description='d' advanced='TRUE'><value data='1' priority='5'/></int>"
      "<bool name='Bad' description='d'/>"
      "</config>";
    // Elements take effect in document order, so "Kept" is already in place when "Bad", which has
    // no value, ends the read.
    EXPECT_THROW(plat::XmlConfig::read(&conf, document), plat::Exception);
    ASSERT_NE(nullptr, conf.find("Kept"));
    EXPECT_EQ(5, conf.find("Kept")->getPriority());

    struct NoAdvanced : plat::XmlConfig::Filter {
      bool accept(const char*, const char*, const char*, bool advanced) override { return !advanced; }
    } filter;
    // "Bad" is not advanced, so it passes the filter and still throws. "Skipped" is advanced, its
    // TRUE being read without regard to case, and is gone even though the first read had reached
    // it.
    EXPECT_THROW(plat::XmlConfig::read(&conf, document, &filter), plat::Exception);
    EXPECT_NE(nullptr, conf.find("Kept"));
    EXPECT_EQ(nullptr, conf.find("Skipped"));
  }

}
