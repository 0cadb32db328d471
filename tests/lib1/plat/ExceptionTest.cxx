/*
 * Checks the text, type name and error number that the exception classes carry, above all how
 * overlong messages are shortened. Text stops at 255 bytes: a plain message loses its end, while a
 * system failure loses the middle of its operation so that the reason survives.
 */
#include "lib1/plat/Exception.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

TEST(Exception, SystemExceptionReadsOperationTextAndNumber) {
  plat::SystemException e("fork", EAGAIN);
  // The number in brackets is errno's value, 11 for EAGAIN on Linux.
  EXPECT_EQ(std::string("fork: ") + strerror(EAGAIN) + " (11)", e.str());
  EXPECT_STREQ("System", e.typeName());
  EXPECT_EQ(EAGAIN, e.error);
}

// A path near PATH_MAX gives way in its middle: both its ends and the
// whole reason stay, in every kind of system failure.
TEST(Exception, ALongOperationKeepsItsReasonWhole) {
  std::string path = "/home/" + std::string(2000, 'd') + "/\xc3\xa9" + std::string(2000, 'e') + "/Fetched";
  std::string reason = std::string(": ") + strerror(EACCES) + " (13)";
  // StdlibException takes its error from errno, so this is set only after the strings are built,
  // as those calls may change it.
  errno = EACCES;
  plat::StdlibException stdlib("mkDir(%s)", path.c_str());
  plat::SystemException plain(("mkDir(" + path + ")").c_str(), EACCES);
  plat::SystemExceptionFmt formatted("mkDir(%s)", EACCES, path.c_str());
  const plat::SystemException* all[] = {&plain, &formatted, &stdlib};
  for (const plat::SystemException* e : all) {
    std::string text = e->str();
    EXPECT_EQ(255u, text.size()) << text;
    EXPECT_EQ(0u, text.find("mkDir(/home/ddd")) << text;
    EXPECT_NE(std::string::npos, text.find("d...e")) << text;
    // "e/Fetched)" is 10 characters long, so this position means that the text ends with exactly
    // that and the reason.
    EXPECT_EQ(text.size() - reason.size() - 10, text.rfind("e/Fetched)" + reason)) << text;
    EXPECT_EQ(EACCES, e->error);
  }
}

TEST(Exception, MessageIsCutWithoutSplittingACharacter) {
  std::string ascii(300, 'a');
  EXPECT_EQ(255u, strlen(plat::Exception(ascii.c_str()).str()));
  std::string text(254, 'a');
  text += "\xC3\xA9";  // the 255th byte starts a two-byte character
  // The full text has 256 bytes. Cutting at 255 would keep half of the last character, so all of
  // it goes and 254 remain.
  EXPECT_EQ(254u, strlen(plat::Exception(text.c_str()).str()));
  std::string whole(253, 'a');
  whole += "\xC3\xA9";
  // Here 253 + 2 bytes just fit, and nothing is cut.
  EXPECT_EQ(255u, strlen(plat::Exception(whole.c_str()).str()));
}

TEST(Exception, AssertionMessage) {
  plat::AssertionFail a("v", "file.cxx", 246);
  EXPECT_STREQ("Assertion 'v' failed at file.cxx:246", a.str());
  // fatalError ends the process, so it runs in a child whose error output is matched.
  EXPECT_DEATH(plat::fatalError(a), "Assertion 'v' failed at file.cxx:246");
}

TEST(Exception, TypeNamesAndCuts) {
  std::string longType(40, 't');
  EXPECT_EQ(31u, strlen(plat::Exception("m", longType.c_str()).typeName()));
  EXPECT_STREQ("", plat::BadInt().typeName());
  EXPECT_STREQ("Failed to parse integer", plat::BadInt().str());
  plat::ExceptionFmt f("Parameter %s not found", "X");
  EXPECT_STREQ("Parameter X not found", f.str());
  EXPECT_STREQ("", f.typeName());
  errno = ENOENT;
  plat::StdlibException s("fclose()");
  EXPECT_STREQ("Stdlib", s.typeName());
  EXPECT_EQ(ENOENT, s.error);
  plat::SystemExceptionFmt sf("fileOpen(%s)", ENOENT, "/x");
  EXPECT_STREQ("System", sf.typeName());
  EXPECT_EQ(std::string("fileOpen(/x): ") + strerror(ENOENT) + " (2)", sf.str());
  EXPECT_STREQ("fork: Success (0)", plat::SystemException("fork", 0).str());
  // With no operation named, the ": " before the reason is dropped too.
  EXPECT_EQ(std::string(strerror(EPERM)) + " (1)", plat::SystemException("", EPERM).str());
}

TEST(Exception, DetailsAreAppendedAndCut) {
  plat::AssertionFail a("v", "src/x.cxx", 246);
  a.addDetail("Default value <null> for %s not allowed", "Name");
  EXPECT_STREQ("Assertion 'v' failed at src/x.cxx:246: Default value <null> for Name not allowed", a.str());
  std::string big(300, 'x');
  a.addDetail("%s", big.c_str());
  EXPECT_EQ(255u, strlen(a.str()));
  a.addDetail("more");
  // A message that is already full takes no further detail.
  EXPECT_EQ(255u, strlen(a.str()));
  char buf[16] = "";
  // Fifteen characters and the NUL fill the 16 bytes.
  EXPECT_STREQ("123456789012345", plat::formatTo16(buf, "%s", "1234567890123456789"));
}
