/*
 * Checks how plat::FileConfig moves parameters between name=value files and a plat::Configuration.
 * Reading trims each line, decodes its escapes in place and gives the value to the parameter of
 * that name. Editing an entry escapes the value, sorts the entries without regard to case and
 * leaves comment lines in the file. The tests with files work in a ScratchDir, whose read()
 * answers "<missing>" when there is no file.
 */
#include "lib2/plat/FileConfig.h"

#include "lib1/plat/Exception.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>

using zortest::ScratchDir;

namespace {

  // unescape() rewrites its buffer, so it gets a copy. Returning c_str() cuts the result at the
  // new terminator, as the copy itself keeps its old length.
  std::string unescaped(const char* line) {
    std::string copy(line);
    plat::FileConfig::unescape(&copy[0]);
    return copy.c_str();
  }

  std::string errorOf(const char* line) {
    std::string copy(line);
    try {
      plat::FileConfig::unescape(&copy[0]);
    } catch (const plat::Exception& e) {
      return e.str();
    }
    return "<none>";
  }

}

TEST(FileConfig, UnescapeTrimsAndDecodes) {
  // These are C literals: "\\n" stands for the two characters backslash and n in the file, and
  // "\\\\" for two backslashes that decode to one.
  struct Case { const char* line; const char* result; } cases[] = {
    {"  name=value \t ", "name=value"},
    {"   \t", ""},
    {"a=x\\\\y\\nz\\r", "a=x\\y\nz\r"},
    {"a= padded ", "a= padded"},       // blanks after '=' belong to the value
    {"a=end\\n  ", "a=end\n"},         // an escaped line feed is not white space
    {"a=b=c", "a=b=c"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, unescaped(c.line)) << c.line;
  // 0x74 is the letter t: there is no escape for a tab.
  EXPECT_EQ("bad escape code 0x74", errorOf("a=\\t"));
  // Nothing follows the last backslash, so the code found is the terminating zero.
  EXPECT_EQ("bad escape code 0x00", errorOf("a=b\\"));
}

TEST(FileConfig, EscapedValueRoundTripsThroughAFile) {
  ScratchDir dir;
  std::string path = dir.at("prefs");
  const char* value = "one\ntwo\rthree\\four";
  plat::String escaped = plat::FileConfig::escapeValue(value);
  EXPECT_STREQ("one\\ntwo\\rthree\\\\four", escaped.get());

  plat::FileConfig::setEntry(path.c_str(), "Text", value, false);
  EXPECT_EQ("Text=one\\ntwo\\rthree\\\\four\n", ScratchDir::read(path));

  plat::Configuration conf("Test");
  plat::StringParameter text("Text", "", "", false, &conf);
  plat::FileConfig::read(&conf, path.c_str(), 50);
  EXPECT_STREQ(value, text.getValueText());
  // The number passed to read() becomes the priority of the parameters it sets.
  EXPECT_EQ(50, text.getPriority());
}

TEST(FileConfig, ReadAppliesLinesAndIgnoresOthers) {
  ScratchDir dir;
  dir.write("f", "# Flag=0\n\n; comment\nUnknown=3\nFlag\nName=\nNumber=7\r\nlast=no newline");
  plat::Configuration conf("Test");
  plat::BoolParameter flag("Flag", "", false, false, &conf);
  plat::StringParameter name("Name", "", "default", false, &conf);
  plat::IntParameter number("Number", "", 0, false, &conf);
  plat::StringParameter last("Last", "", "", false, &conf);
  plat::FileConfig::read(&conf, dir.at("f").c_str(), 0);
  // A bare name without "=" turns a bool on; the commented "Flag=0" has no effect.
  EXPECT_TRUE(flag);
  // An empty value is still a value and replaces the default.
  EXPECT_STREQ("", name.getValueText());
  EXPECT_EQ(7, number.getInt());
  // "last" finds the parameter Last, as case does not matter, and the final line needs no line
  // feed.
  EXPECT_STREQ("no newline", last.getValueText());
  // Reading at priority 0 locks the parameter.
  EXPECT_TRUE(number.isLockedByPolicy());
}

TEST(FileConfig, ReadStopsAtABadEscapeOrAMissingFile) {
  ScratchDir dir;
  // No parameter is called B, yet its line fails: escapes are decoded before the name is looked
  // up.
  dir.write("f", "A=1\nB=\\t\nC=3\n");
  plat::Configuration conf("Test");
  plat::IntParameter a("A", "", 0, false, &conf), c("C", "", 0, false, &conf);
  try {
    plat::FileConfig::read(&conf, dir.at("f").c_str(), 50);
    FAIL();
  } catch (const plat::Exception& e) {
    EXPECT_STREQ("bad escape code 0x74", e.str());
  }
  // Lines before the bad one stay applied, and those after it are not reached.
  EXPECT_EQ(1, a.getInt());
  EXPECT_EQ(0, c.getInt());

  try {
    plat::FileConfig::read(&conf, dir.at("missing").c_str(), 50);
    FAIL();
  } catch (const plat::SystemException& e) {
    EXPECT_EQ(ENOENT, e.error);
  }
}

TEST(FileConfig, OverLongLineIsRefused) {
  ScratchDir dir;
  // With "A=" in front the line is 262146 characters long.
  dir.write("f", "A=" + std::string(262144, 'x') + "\n");
  plat::Configuration conf("Test");
  try {
    plat::FileConfig::read(&conf, dir.at("f").c_str(), 50);
    FAIL();
  } catch (const plat::Exception& e) {
    EXPECT_STREQ("String exceeds maximum length", e.str());
  }
}

TEST(FileConfig, EditedFileIsSortedWithoutCaseAndKeepsOtherLines) {
  ScratchDir dir;
  std::string path = dir.at("f");
  dir.write("f", "b=1\n# note\nA=2\nx=1\nX=2\n", 0640);
  // A null value writes the bare name, without "=".
  plat::FileConfig::setEntry(path.c_str(), "c", nullptr, false);
  // x and X are one entry: the first spelling stays and the last value wins.
  EXPECT_EQ("# note\nA=2\nb=1\nc\nx=2\n", ScratchDir::read(path));
  EXPECT_EQ(0640, ScratchDir::modeOf(path));  // a rewrite keeps the file's bits

  // Names match without case here too: "B" changes the value of b but keeps its spelling, and "X"
  // removes x.
  plat::FileConfig::setEntry(path.c_str(), "B", "5", false);
  plat::FileConfig::removeEntry(path.c_str(), "X", false);
  EXPECT_EQ("# note\nA=2\nb=5\nc\n", ScratchDir::read(path));
}

TEST(FileConfig, MissingFileOnEdit) {
  ScratchDir dir;
  std::string path = dir.at("f");
  // Removing an entry from a file that does not exist must not create it.
  plat::FileConfig::removeEntry(path.c_str(), "A", false);
  EXPECT_EQ("<missing>", ScratchDir::read(path));
  plat::FileConfig::setEntry(path.c_str(), "A", "1", true);
  EXPECT_EQ("A=1\n", ScratchDir::read(path));
  // A new file can be read and written by its owner only, unlike the edited one above, which keeps
  // its mode.
  EXPECT_EQ(0600, ScratchDir::modeOf(path));
}

TEST(FileConfig, SaveChangedWritesOnlyDifferences) {
  ScratchDir dir;
  std::string path = dir.at("f");
  plat::Configuration conf("Test"), reference("Reference");
  plat::IntParameter same("Same", "", 1, false, &conf), sameRef("Same", "", 1, false, &reference);
  plat::IntParameter moved("Moved", "", 1, false, &conf), movedRef("Moved", "", 1, false, &reference);
  plat::IntParameter hidden("_Hidden", "", 1, false, &conf), hiddenRef("_Hidden", "", 1, false, &reference);
  plat::IntParameter own("OwnOnly", "", 4, false, &conf);
  plat::ParameterAlias oldName("OldMoved", &moved, &conf);

  // Nothing differs yet, so no file appears. OwnOnly has no counterpart in the reference and is
  // not written either.
  plat::FileConfig::saveChanged(&conf, path.c_str(), &reference);
  EXPECT_EQ("<missing>", ScratchDir::read(path));

  dir.write("f", "OldMoved=3\nZ=1\n");
  moved.setParam("2", 50);
  hidden.setParam("5", 50);
  plat::FileConfig::saveChanged(&conf, path.c_str(), &reference);
  // The old name in the file turns into its current one; the change wins.
  EXPECT_EQ("_Hidden=5\nMoved=2\nZ=1\n", ScratchDir::read(path));
}

TEST(FileConfig, SaveWritesVisibleParametersOfChildren) {
  ScratchDir dir;
  std::string path = dir.at("f");
  plat::Configuration conf("Test"), child("Child");
  plat::StringParameter text("Text", "", "a\nb", false, &conf);
  plat::IntParameter hidden("_Hidden", "", 1, false, &conf);
  plat::BoolParameter deep("Deep", "", true, false, &child);
  conf.addChild(&child, true);
  plat::FileConfig::save(&conf, path.c_str());
  std::string written = ScratchDir::read(path);
  EXPECT_NE(std::string::npos, written.find("Text=a\\nb\n"));
  // Deep belongs to the child configuration and is saved along with its parent's parameters.
  EXPECT_NE(std::string::npos, written.find("Deep="));
  // Unlike saveChanged(), save() leaves out names that begin with an underscore.
  EXPECT_EQ(std::string::npos, written.find("_Hidden"));

  plat::Configuration back("Back");
  plat::StringParameter text2("Text", "", "", false, &back);
  plat::FileConfig::read(&back, path.c_str(), 50);
  // The line feed, written as an escape, is a real one again after reading.
  EXPECT_STREQ("a\nb", text2.getValueText());
}
