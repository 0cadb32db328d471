/*
 * Checks the queries that describe the machine: host names, random bytes, release files,
 * architecture, system version, web links and the hex dump. Functions that take a path are given
 * small files in a ScratchDir, so the parsing and the fallbacks can be tested whatever system runs
 * them. The others are compared with what gethostname and uname report at that moment. Two helpers
 * turn a result into a plain string that a test can compare: one for release texts, one for output
 * on standard error.
 */
#include "lib1/os/SystemInfo.h"

#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

using zortest::ScratchDir;

namespace {

  std::string hostNameCut() {
    char buf[300] = {};
    // The last byte is kept back and stays zero, so a name that fills the buffer is still
    // terminated. Without a dot strcspn returns the full length and the name is kept whole.
    gethostname(buf, sizeof(buf) - 1);
    return std::string(buf, strcspn(buf, "."));
  }

  std::string releaseText(const std::string& content, const char* prefix) {
    ScratchDir dir;
    dir.write("release", content);
    plat::String out;
    // A refusal becomes a text of its own, so the table of cases can list it beside real results.
    if (!os::readReleaseText(out, dir.at("release").c_str(), prefix)) return "<none>";
    return out.get();
  }

  // What the call writes to standard error.
  template<class Fn> std::string captureStderr(Fn fn) {
    ScratchDir dir;
    std::string path = dir.at("err");
    // Text already buffered must go out to the real standard error before descriptor 2 is swapped,
    // or it would end up in the captured file.
    fflush(stderr);
    int saved = dup(2);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
    fn();
    // The second flush has to come before descriptor 2 is put back, or buffered output of the call
    // would miss the file.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    return ScratchDir::read(path);
  }

}

TEST(SystemInfo, HostNameIsCutAtTheFirstDot) {
  plat::String name = os::getHostName();
  EXPECT_EQ(hostNameCut(), name.get());
  EXPECT_EQ(nullptr, strchr(name.get(), '.'));
}

TEST(SystemInfo, PrettyHostNameSkipsEmptyValuesAndFallsBack) {
  ScratchDir dir;
  // The first, empty entry is passed over, and the later quoted one is used with its escaped
  // quotes undone.
  dir.write("info", "PRETTY_HOSTNAME=\nCHASSIS=laptop\nPRETTY_HOSTNAME=\"Office \\\"PC\\\"\"\n");
  EXPECT_STREQ("Office \"PC\"", os::getPrettyHostName(dir.at("info").c_str()).get());
  dir.write("empty", "PRETTY_HOSTNAME=\nPRETTY_HOSTNAME=''\n");
  EXPECT_EQ(hostNameCut(), os::getPrettyHostName(dir.at("empty").c_str()).get());
  EXPECT_EQ(hostNameCut(), os::getPrettyHostName(dir.at("missing").c_str()).get());
}

TEST(SystemInfo, RandomBytesAndTheDeviceFallback) {
  unsigned char a[32] = {}, b[32] = {};
  os::getRandomBytes(a, sizeof(a));
  os::getRandomBytes(b, sizeof(b));
  // Two equal draws of 32 random bytes are too unlikely to make this check fail by chance.
  EXPECT_NE(0, memcmp(a, b, sizeof(a)));

  ScratchDir dir;
  dir.write("second", "0123456789");
  unsigned char got[4];
  // The file "first" does not exist, so the bytes come from the second path; four of its ten are
  // taken.
  os::readRandomDevice(got, 4, dir.at("first").c_str(), dir.at("second").c_str());
  EXPECT_EQ(0, memcmp(got, "0123", 4));

  std::string second = dir.at("none");
  try {
    os::readRandomDevice(got, 4, dir.at("first").c_str(), second.c_str());
    FAIL() << "no exception";
  } catch (plat::Exception& e) {
    EXPECT_EQ(second + " not supported", e.str());
  }

  // The file opens but ends after two of the four bytes, which is reported as a failed read and
  // not as a missing device.
  dir.write("short", "ab");
  try {
    os::readRandomDevice(got, 4, dir.at("short").c_str(), second.c_str());
    FAIL() << "no exception";
  } catch (plat::Exception& e) {
    EXPECT_STREQ("no bytes from read(random)", e.str());
  }
}

TEST(SystemInfo, ReleaseFilesNeedBothKeys) {
  ScratchDir dir;
  // NAME appears twice and the later value wins; name and version are then joined with a space.
  dir.write("os", "NAME=\"Old\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n");
  dir.write("nameOnly", "NAME=Arch\nID=arch\n");
  plat::String out;
  ASSERT_TRUE(os::readReleaseFile(out, dir.at("os").c_str(), "NAME", "VERSION_ID"));
  EXPECT_STREQ("Debian GNU/Linux 12", out.get());
  EXPECT_FALSE(os::readReleaseFile(out, dir.at("nameOnly").c_str(), "NAME", "VERSION_ID"));
  EXPECT_FALSE(os::readReleaseFile(out, dir.at("missing").c_str(), "NAME", "VERSION_ID"));
}

TEST(SystemInfo, ReleaseTextWords) {
  // The words before "release" are joined with the word after it, so "Fedora release 30 (Thirty)"
  // gives "Fedora 30". With a prefix the line is taken as the version and the prefix gets a
  // capital: "10.5" with "debian" gives "Debian 10.5".
  struct Case {
    const char* line;
    const char* prefix;
    const char* expected;
  } cases[] = {
    {"Fedora release 30 (Thirty)\n", nullptr, "Fedora 30"},
    {"CentOS Linux release 7.9.2009 (Core)\n", nullptr, "CentOS Linux 7.9.2009"},
    {"Gentoo Base System release 2.7\n", nullptr, "Gentoo Base System 2.7"},
    {"Slackware (x)\n", nullptr, "Slackware"},
    {"10.5\n", "debian", "Debian 10.5"},
    {"bullseye/sid\n", "debian", "Debian bullseye/sid"},
    {"Something 4 else\n", nullptr, "<none>"},
    {"(nothing taken)\n", nullptr, "<none>"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, releaseText(c.line, c.prefix)) << c.line;
}

TEST(SystemInfo, ArchitectureFollowsTheMachine) {
  EXPECT_STREQ("amd64", os::architectureName("x86_64"));
  EXPECT_STREQ("arm64", os::architectureName("aarch64"));
  EXPECT_STREQ("i386", os::architectureName("i686"));
  EXPECT_STREQ("riscv64", os::architectureName("riscv64"));

  struct utsname u;
  ASSERT_EQ(0, uname(&u));
  char arch[os::ArchitectureSize];
  os::getArchitecture(arch);
  EXPECT_STREQ(os::architectureName(u.machine), arch);

  std::string version = os::getOsVersion().get();
  std::string release = u.release;
  // The version ends at the first dash: a release of "6.1.0-18" would give "Linux 6.1.0". Without
  // a dash find returns npos and substr keeps it all.
  EXPECT_EQ("Linux " + release.substr(0, release.find('-')), version);
}

TEST(SystemInfo, NoWebLinksForRoot) {
  EXPECT_EQ(9, os::urlOpenerCount);
  EXPECT_STREQ("exec", os::urlOpeners[2][1]);
  // It is enough that either the real or the effective user is root; the test is skipped when
  // neither is.
  if (getuid() != 0 && geteuid() != 0) GTEST_SKIP() << "needs root";
  EXPECT_FALSE(os::canOpenUrl());
  EXPECT_FALSE(os::openUrl("http://127.0.0.1/"));
}

TEST(SystemInfo, HexDumpPadsTheLastLine) {
  unsigned char data[20];
  for (int i = 0; i < 20; i++) data[i] = static_cast<unsigned char>(0x41 + i);
  // A newline among the bytes must show as a dot in the text column, or it would break the dump's
  // line.
  data[1] = 0x0a;
  std::string out = captureStderr([&] { os::hexDump("T\n", "> ", data, sizeof(data)); });
  // Twenty bytes make a line of sixteen and one of four. The twelve absent bytes take three
  // columns apiece, and the gaps after the three absent groups add three more, which keeps the
  // text column aligned. The prefix stands before the second line but not the first.
  EXPECT_EQ("T\n"
            "41 0a 43 44  45 46 47 48  49 4a 4b 4c  4d 4e 4f 50  A.CDEFGHIJKLMNOP\n"
            "> 51 52 53 54  " + std::string(12 * 3 + 3, ' ') + "QRST\n",
            out);
}
