/*
 * Tests the xml::Node tree from parsing through lookup and editing to writing. A Node is a handle
 * on an element, so several can refer to one element and see the same changes. Parse outcomes are
 * checked by the code and position in xml::ParseResult, edits mostly by the compact text of the
 * whole tree, where the order of elements, texts and raw parts is visible at once. Trimming and
 * the handling of comments depend on options shared by the whole process, so a test that changes
 * them relies on the fixture to set them back.
 */
#include "lib2/plat/XmlNode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

  // Restores the process-wide options after each test.
  class XmlNode : public ::testing::Test {
  protected:
    // Runs even when a failed ASSERT leaves a test early, so changed options do not leak into the
    // next one.
    void TearDown() override { xml::setOptions(xml::EncodingUtf8, true, true, true); }
  };

  // A null result becomes an empty string, because a std::string must not be built from a null
  // pointer.
  std::string text(const xml::Node& n, bool format) {
    xml::Text t = n.toText(format);
    return t ? t.get() : "";
  }

  // Lines and columns count from 1.
  struct ParseCase {
    const char* name;
    const char* input;
    int code;
    int line;
    int column;
  };

  // Positions follow the kind of error. An unmatched end tag is reported where it starts: in the
  // first case <a><b> takes 6 characters, giving column 7. Input that ends too early is reported
  // just past its last character, so the 9 characters of "just text" give column 10. A missing
  // name is reported at the token found in its place, and a bad entity at the start of the text or
  // quoted value that contains it.
  const ParseCase parseCases[] = {
    { "implicit close", "<a><b></a>", 1, 1, 7 },
    { "end tag naming no open element", "<a></b>", 6, 1, 4 },
    { "empty text", "", 2, 1, 1 },
    { "text only", "just text", 2, 1, 10 },
    { "stray end tag at top", "<a/></x>", 1, 1, 5 },
    { "element never closed", "first\n<a b c=1>", 1, 2, 10 },
    { "missing start tag name", "<a>< ></a>", 4, 1, 6 },
    { "missing end tag name", "<a></ >", 5, 1, 7 },
    { "unclosed comment", "<a><!-- open</a>", 7, 1, 4 },
    { "unexpected token", "<a = b/>", 8, 1, 4 },
    { "unknown entity", "<a>&nbsp;</a>", 12, 1, 4 },
    { "character code above 255", "<a x='&#256;'/>", 13, 1, 6 },
  };

  TEST_F(XmlNode, ParseCodesAndPositions) {
    for (const ParseCase& c : parseCases) {
      // Filled with -1 so that a field the parser leaves untouched cannot pass for a result.
      xml::ParseResult r{ -1, -1, -1 };
      xml::Node n = xml::Node::parse(c.input, nullptr, &r);
      EXPECT_EQ(c.code, r.code) << c.name;
      EXPECT_EQ(c.line, r.line) << c.name;
      EXPECT_EQ(c.column, r.column) << c.name;
      // Codes 1 and 2 are mild enough that a node still comes back; the higher ones in the table
      // return an empty node.
      EXPECT_EQ(c.code > 2, n.isEmpty()) << c.name;
    }
    xml::ParseResult r;
    EXPECT_TRUE(xml::Node::parse(nullptr, nullptr, &r).isEmpty());
    EXPECT_EQ(9, r.code);
  }

  // The end tag of a closes the open b as well. The parse gives a warning, yet the tree is
  // complete and b is simply empty.
  TEST_F(XmlNode, ImplicitCloseKeepsTheTree) {
    xml::ParseResult r;
    xml::Node a = xml::Node::parse("<a><b></a>", nullptr, &r);
    EXPECT_EQ(1, r.code);
    EXPECT_STREQ("a", a.name());
    ASSERT_EQ(1, a.childCount());
    EXPECT_STREQ("b", a.child(0).name());
    EXPECT_EQ(0, a.child(0).itemCount());
  }

  TEST_F(XmlNode, DeclarationDoctypeAndFirstTag) {
    const char* doc =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE config [\n  <!ELEMENT config (bool?)>\n  <!-- c -->\n]>\n"
      "<config><bool name=\"x\"/></config>\n";
    xml::ParseResult r;
    // Given a tag name, parse returns that element and not the top of the document, so the
    // declaration and the DOCTYPE are passed over.
    xml::Node config = xml::Node::parse(doc, "config", &r);
    EXPECT_EQ(0, r.code);
    ASSERT_FALSE(config.isEmpty());
    EXPECT_STREQ("config", config.name());
    EXPECT_STREQ("x", config.child(0).attribute("NAME"));

    // Without a tag name the declaration itself is the top node. It holds the DOCTYPE as a raw
    // part, kept verbatim with its inner brackets and comment.
    xml::Node top = xml::Node::parse(doc);
    EXPECT_TRUE(top.isDeclaration());
    EXPECT_STREQ("version", top.attributeAt(0).name);
    EXPECT_STREQ("1.0", top.attributeAt(0).value);
    ASSERT_EQ(1, top.rawCount());
    EXPECT_STREQ("<!DOCTYPE", top.raw(0).open);
    // The document reads back unchanged in its essentials.
    EXPECT_EQ("<?xml version=\"1.0\"?><!DOCTYPE config [\n  <!ELEMENT config (bool?)>\n"
              "  <!-- c -->\n]><config><bool name=\"x\"/></config>",
              text(top, false));

    xml::Node none = xml::Node::parse("<a><b/></a>", "config", &r);
    EXPECT_TRUE(none.isEmpty());
    // A tag that is not found has no place in the text, so the line stays 0.
    EXPECT_EQ(11, r.code);
    EXPECT_EQ(0, r.line);
    EXPECT_STREQ("Error: First Tag not found", xml::errorText(r.code));
  }

  // Covers an attribute without a value, which is present but has a null value, then unquoted,
  // single-quoted and entity-bearing values.
  TEST_F(XmlNode, AttributeForms) {
    xml::Node a = xml::Node::parse("<a flag x=1 y='q \"t\"' z=\"&amp;&#233;&#x41;\"/>");
    ASSERT_EQ(4, a.attributeCount());
    EXPECT_STREQ("flag", a.attributeAt(0).name);
    EXPECT_EQ(nullptr, a.attributeAt(0).value);
    EXPECT_TRUE(a.hasAttribute("FLAG"));
    EXPECT_STREQ("1", a.attribute("x"));
    EXPECT_STREQ("q \"t\"", a.attribute("y"));
    // The reference 233 becomes the single byte E9, not a UTF-8 pair. The literal is split because
    // A is a hex digit and would otherwise be taken into the escape.
    EXPECT_STREQ("&\xE9" "A", a.attribute("z"));
    EXPECT_EQ(xml::KindAttribute, a.item(3).kind);
    EXPECT_EQ(xml::KindNone, a.item(4).kind);
  }

  // Entity names are matched without case, and a number without digits is accepted. Code 12 stands
  // for an unknown, malformed or unfinished reference, code 13 for a number out of range,
  // including one too long for an integer type.
  TEST_F(XmlNode, EntitiesInTexts) {
    struct { const char* input; const char* decoded; int code; } cases[] = {
      { "&AMP;&lt;&gt;&quot;&apos;", "&<>\"'", 0 },
      { "a&#;b", "a", 0 },
      { "&#x;", "", 0 },
      { "&#12a;", nullptr, 12 },
      { "&#65", nullptr, 12 },
      { "&", nullptr, 12 },
      { "&#99999999999999999999;", nullptr, 13 },
    };
    for (const auto& c : cases) {
      int code = 0;
      xml::Text t = xml::decodeEntities(c.input, strlen(c.input), &code);
      EXPECT_EQ(c.code, code) << c.input;
      if (c.decoded) {
        ASSERT_TRUE(t) << c.input;
        EXPECT_STREQ(c.decoded, t.get());
      } else {
        // On an error no partly decoded text is returned.
        EXPECT_FALSE(t) << c.input;
      }
    }
  }

  TEST_F(XmlNode, TrimmingAndMerging) {
    xml::Node a = xml::Node::parse("<a> one\n two <!-- c --> three <b/>  </a>");
    ASSERT_EQ(1, a.textCount());
    // Each piece is trimmed by itself and then joined without a blank once the comment between
    // them is dropped: "one\n two" and "three" give "one\n twothree". White space inside a piece
    // stays, and the blanks after b make no text.
    EXPECT_STREQ("one\n twothree", a.text(0));
    EXPECT_EQ(0, a.rawCount());

    // With trimming and the dropping of comments both off, the comment stays as a raw part and
    // separates the texts, and even blanks alone count as a text.
    xml::setOptions(xml::EncodingUtf8, true, false, false);
    a = xml::Node::parse("<a> x <!--c--> y <b/>  </a>");
    ASSERT_EQ(3, a.textCount());
    EXPECT_STREQ(" x ", a.text(0));
    EXPECT_STREQ(" y ", a.text(1));
    EXPECT_STREQ("  ", a.text(2));
    EXPECT_EQ(1, a.rawCount());
    // An unknown encoding is refused with 1 and leaves the current one in force.
    EXPECT_EQ(1, xml::setOptions(9, true, true, true));
    EXPECT_EQ(xml::EncodingUtf8, xml::options().encoding);
  }

  TEST_F(XmlNode, FormattedOutput) {
    xml::Node a = xml::Node::createRoot("a");
    a.addAttribute("x", "1");
    a.addChild("b");
    a.addChild("c").addText("t");
    // An element that holds just a text stays on one line, as a line break there would become part
    // of the text.
    EXPECT_EQ("<a x=\"1\">\n\t<b/>\n\t<c>t</c>\n</a>\n", text(a, true));
    EXPECT_EQ("<a x=\"1\"><b/><c>t</c></a>", text(a, false));
    // Formatting needs trimming, which would otherwise change the texts.
    xml::setOptions(xml::EncodingUtf8, true, false, true);
    EXPECT_EQ("<a x=\"1\"><b/><c>t</c></a>", text(a, true));
  }

  TEST_F(XmlNode, WritingEscapesAndRoundTrips) {
    xml::Node a = xml::Node::createRoot("a");
    a.addAttribute("v", "<&>\"'");
    a.addText("x < y");
    // Without a kind the raw part is written as CDATA, so its angle brackets need no escaping.
    a.addRaw("raw <kept>");
    a.addChild("deep").addChild("er").addText("\xC3\xA9");
    std::string once = text(a, true);
    EXPECT_NE(std::string::npos, once.find("v=\"&lt;&amp;&gt;&quot;&apos;\""));
    EXPECT_NE(std::string::npos, once.find("x &lt; y"));
    EXPECT_NE(std::string::npos, once.find("<![CDATA[raw <kept>]]>"));
    xml::ParseResult r;
    xml::Node back = xml::Node::parse(once.c_str(), nullptr, &r);
    EXPECT_EQ(0, r.code);
    EXPECT_STREQ("<&>\"'", back.attribute("v"));
    // Writing the parsed copy gives the same text again, so the indentation was not taken for
    // content.
    EXPECT_EQ(once, text(back, true));
  }

  TEST_F(XmlNode, LookupsAndPaths) {
    xml::Node r = xml::Node::parse(
      "<r><i k='1'/><j/><I k='2'/><i k='3' m='x'/></r>");
    EXPECT_EQ(3, r.countChildren("i"));
    int index = 0;
    EXPECT_STREQ("1", r.childByName("i", &index).attribute("k"));
    EXPECT_STREQ("2", r.childByName("i", &index).attribute("k"));
    EXPECT_STREQ("3", r.childByName("i", &index).attribute("k"));
    EXPECT_TRUE(r.childByName("i", &index).isEmpty());
    EXPECT_STREQ("2", r.childByNameAt("i", 1).attribute("k"));
    // -1 asks for the last match, while an index past the end gives an empty node.
    EXPECT_STREQ("3", r.childByNameAt("i", -1).attribute("k"));
    EXPECT_TRUE(r.childByNameAt("i", 3).isEmpty());
    EXPECT_STREQ("3", r.childWithAttribute("i", "m").attribute("k"));
    EXPECT_STREQ("2", r.childWithAttribute("i", "k", "2").attribute("k"));

    EXPECT_TRUE(r.childByPath("x/y").isEmpty());
    // With true the missing steps are created, and a doubled slash counts as one. The same kind of
    // lookup without it, just above, created nothing.
    xml::Node y = r.childByPath("x//y", true);
    EXPECT_STREQ("y", y.name());
    // Equality means the same element, so this also shows that a second lookup creates no
    // duplicate.
    EXPECT_EQ(y, r.childByPath("X/Y"));
    EXPECT_EQ(r, r.childByPath(""));
    EXPECT_EQ(r, y.parent().parent());
  }

  TEST_F(XmlNode, EditingKeepsDocumentOrder) {
    xml::Node a = xml::Node::createRoot("a");
    a.addText("t1");
    a.addChild("c1");
    // The optional position counts texts, children and raw parts together. Starting from t1 c1,
    // the three inserts give t0 t1 c1, then t0 c0 t1 c1, then t0 c0 r t1 c1, which puts the second
    // text at 3 and the second child at 4.
    a.addText("t0", 0);
    a.addChild("c0", false, 1);
    a.addRaw("r", xml::RawComment, 2);
    EXPECT_EQ("<a>t0<c0/><!--r-->t1<c1/></a>", text(a, false));
    EXPECT_STREQ("t0", a.text(0));
    EXPECT_STREQ("c0", a.child(0).name());
    EXPECT_EQ(3, a.positionOfText(1));
    EXPECT_EQ(4, a.positionOfChild(1));

    a.deleteText(a.text(0));
    a.updateText(0, "T1");
    // No text "missing" exists, so T2 is added at the end.
    a.updateText("missing", "T2");
    a.deleteRaw(0);
    a.updateAttribute("x", "1");
    // Matches the x set before, so the value changes while the name keeps its first spelling.
    a.updateAttribute("X", "2");
    EXPECT_EQ("<a x=\"2\"><c0/>T1<c1/>T2</a>", text(a, false));
    a.deleteAttribute("x");
    EXPECT_EQ(0, a.attributeCount());

    // The child is moved, not copied: c0 leaves a, and c1 becomes its first child.
    a.child(1).addNode(a.child(0));
    EXPECT_EQ("<a>T1<c1><c0/></c1>T2</a>", text(a, false));
    // An element cannot be moved below itself.
    xml::Node c1 = a.child(0);
    // child(0) is c0, so the two calls try its grandparent and its parent. Either move would close
    // a loop, and both are refused with an empty node.
    EXPECT_TRUE(c1.child(0).addNode(a).isEmpty());
    EXPECT_TRUE(c1.child(0).addNode(c1).isEmpty());
  }

  TEST_F(XmlNode, DeleteAndCopy) {
    xml::Node a = xml::Node::parse("<a><b><c/></b><d/></a>");
    xml::Node b = a.child(0);
    xml::Node c = b.child(0);
    // Taken before the deletion, the copy has elements of its own and no parent, so it survives.
    xml::Node copy = b.copy();
    b.deleteNode();
    EXPECT_TRUE(b.isEmpty());
    // Deleting b also empties handles on elements below it, and calls on such a handle still work
    // and give empty results.
    EXPECT_TRUE(c.isEmpty());
    EXPECT_TRUE(c.parent().isEmpty());
    EXPECT_EQ("<a><d/></a>", text(a, false));
    EXPECT_EQ("<b><c/></b>", text(copy, false));
    EXPECT_TRUE(copy.parent().isEmpty());
    // Handles outlive the tree they came from.
    xml::Node d = a.child(0);
    // Drops the last handle on the root. d keeps its own element alive but not its parent.
    a = xml::Node();
    EXPECT_STREQ("d", d.name());
    EXPECT_TRUE(d.parent().isEmpty());
  }

  TEST_F(XmlNode, MalformedInputStaysInsideTheText) {
    // Each input breaks off inside a construct, some of them in the middle of a UTF-8 character.
    // Only a nonzero code is required, since some errors still leave a node.
    const char* inputs[] = {
      "<a x='unterminated", "<a x=", "<a \xE2\x82", "<!DOCTYPE x [ <y>", "<a>\xF0",
      "<?", "<a/", "</", "<a b='<'/>", "<![CDATA[", "<PRE>x",
    };
    for (const char* in : inputs) {
      std::string copy(in);  // exact-size heap copy, so ASan sees any overrun
      xml::ParseResult r;
      xml::Node::parse(copy.c_str(), nullptr, &r);
      EXPECT_NE(0, r.code) << in;
    }
    std::string deep;
    // This many open elements exceed the depth limit, which gives an empty node and its own code,
    // not the warning for unclosed elements.
    for (int i = 0; i < 5000; i++) deep += "<a>";
    xml::ParseResult r;
    EXPECT_TRUE(xml::Node::parse(deep.c_str(), nullptr, &r).isEmpty());
    EXPECT_EQ(xml::CodeNestedTooDeeply, r.code);
  }

  TEST_F(XmlNode, Files) {
    char path[] = "/tmp/xmlnodetestXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    xml::ParseResult r;
    // mkstemp has created the file with no content. That is error 3 for a file, whereas an empty
    // string gives code 2.
    EXPECT_TRUE(xml::Node::parseFile(path, nullptr, &r).isEmpty());
    EXPECT_EQ(3, r.code);

    xml::Node a = xml::Node::createRoot("a");
    a.addText("\xC3\xA9");
    ASSERT_EQ(0, a.writeFile(path));
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    // A byte order mark and a declaration are put in front of a tree that has no declaration of
    // its own.
    EXPECT_EQ("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a>\xC3\xA9</a>\n", content.str());
    xml::Node back = xml::Node::parseFile(path, "a", &r);
    EXPECT_EQ(0, r.code);
    EXPECT_STREQ("\xC3\xA9", back.text(0));

    xml::Node doc = xml::Node::parse("<?xml version=\"1.0\"?><b/>");
    ASSERT_EQ(0, doc.writeFile(path, nullptr, false));
    std::ifstream in2(path, std::ios::binary);
    std::stringstream content2;
    content2 << in2.rdbuf();
    // The document brings its own declaration, so no second one is added; false selects compact
    // output.
    EXPECT_EQ("\xEF\xBB\xBF<?xml version=\"1.0\"?><b/>", content2.str());

    unlink(path);
    EXPECT_TRUE(xml::Node::parseFile(path, nullptr, &r).isEmpty());
    EXPECT_EQ(10, r.code);
    EXPECT_EQ(15, a.writeFile("/nonexistent-dir/x.xml"));
  }

  TEST_F(XmlNode, ParseFileOrExitReportsAndEnds) {
    char path[] = "/tmp/xmlnodetestXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(4, write(fd, "<a/>", 4));
    close(fd);
    // The exit happens in a child process, so the test goes on. The file must remain until both
    // calls have read it.
    EXPECT_EXIT(xml::Node::parseFileOrExit(path, "b"), ::testing::ExitedWithCode(255), "");
    EXPECT_STREQ("a", xml::Node::parseFileOrExit(path).name());
    unlink(path);
  }

}
