/*
 * Runs connection files through the reader and writer and checks what reaches the options, what is
 * refused and what is written back. Most tests work on text in memory through the read and write
 * helpers, each over a fresh Options with its own process-wide set. The later ones go through real
 * files in a scratch folder, for the file's mode and for traces of passwords left in memory. Those
 * search only after the options are destroyed, since live options rightly hold the secrets.
 */
#include "libs/cmisc/FileOptions.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/Utf8.h"
#include "lib1/rdr/Exception.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "libs/cmisc/CModuleTcpConnect.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CFeatureMgr.h"

#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SecretBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

  // Connection options with the proxy's parameters over a process-wide set
  // of their own, so that no test touches the real "Global" configuration.
  struct Options {
    // The member order matters: global is built first because the parameters register in it and
    // options takes its address.
    Options()
      : global("TestWide"),
        logFile("LogFile", "log file", "", false, &global),
        wide("ConnectInParallel", "process-wide", "0", false, &global),
        passwd("PasswordFile"), options(&global) {
      (new cmisc::CFeatureTcpConnect(&features))->registerParameters(options);
      // A path setting among the connection's own options, reachable under a second name, so that
      // a refusal can be tried through both.
      options.addStringParameter("PasswordFile", "password file", "", 0);
      options.addAlias("passwd", &passwd);
    }
    std::string value(const char* name) const { return options.get(name)->getValueStr().get(); }
    plat::Configuration global;
    plat::StringParameter logFile;
    plat::StringParameter wide;
    plat::ParameterAlias passwd;
    vwr::CFeatureMgr features;
    vwr::CConnOptions options;
  };

  void read(vwr::CConnOptions& options, const std::string& text) {
    rdr::MemInStream is(text.data(), text.size());
    cmisc::readOptions(is, options);
  }

  // The system's write is also visible here; calls with a descriptor, a text and a length go to
  // that one.
  std::string write(const vwr::CConnOptions& options, bool withPassword = false) {
    rdr::MemOutStream os;
    cmisc::writeOptions(os, options, withPassword);
    return std::string(reinterpret_cast<const char*>(os.data()), static_cast<size_t>(os.length()));
  }

  // A null host gets a text of its own, because a std::string must not be made from null.
  std::string host(const vwr::CConnOptions& options) {
    return options.host.get() ? options.host.get() : "<none>";
  }

}

// Port 5901 after host pc gives pc:1, as 5901 - 5900 = 1, and 5900 itself adds nothing. Port 22 is
// written with two colons, and an IPv6 address gets brackets to keep its colons apart from the
// display's. The order of the two lines does not matter. Text that is no number and 70000, above
// 65535, are ignored, while " 5903x" counts as 5903.
TEST(ConnectionFile, PortIsJoinedToHostAtTheEnd) {
  struct Case {
    const char* text;
    const char* host;
  } cases[] = {
    {"Host=pc\nPort=5901\n", "pc:1"},
    {"Host=pc\nPort=5900\n", "pc"},
    {"Host=pc\nPort=22\n", "pc::22"},
    {"Host=fe80::1\nPort=5902\n", "[fe80::1]:2"},
    {"Port=5901\r\nHost=pc\r\n", "pc:1"},
    {"Host=pc\nPort=abc\n", "pc"},
    {"Host=pc\nPort=70000\n", "pc"},
    {"Port=5901\n", "<none>"},
    {"[Options]\nHost=pc\nPort= 5903x\n", "pc:3"},
  };
  for (const Case& c : cases) {
    // Fresh options for each case: a host left from the one before would hide that a port alone
    // sets none.
    Options o;
    read(o.options, c.text);
    EXPECT_EQ(c.host, host(o.options)) << c.text;
  }
}

TEST(ConnectionFile, ParametersUnknownPairsAndErrors) {
  Options o;
  // Comment, header and blank lines are skipped. The lower-case shared under [Connection] still
  // sets Shared, so neither case nor section decides where a parameter goes.
  read(o.options,
       "; saved\n[Connection]\nHost=pc\nshared=0\n\n[Options]\nName =value\nZz=1\nAa=2\n");
  EXPECT_FALSE(o.options.shared);
  EXPECT_EQ(50, o.options.shared.getPriority());
  // The key keeps its trailing space: an unknown pair is split at '=' without trimming, so it can
  // be written back exactly.
  EXPECT_EQ("value", o.options.extraOptions["Name "]);
  // A refused value stays as a pair under the parameter's name.
  read(o.options, "FullScreen=perhaps\n");
  EXPECT_EQ("perhaps", o.options.extraOptions["FullScreen"]);

  // Reading has no rollback: the host before the faulty line stays set, and Shared after it is
  // never reached.
  Options bad;
  EXPECT_THROW(
      {
        try {
          read(bad.options, "Host=pc\nno pair here\nShared=0\n");
        } catch (const plat::Exception& e) {
          // The text is checked here and the exception thrown on, so that the outer check still
          // sees its type.
          EXPECT_STREQ("bad Name/Value pair", e.str());
          throw;
        }
      },
      plat::Exception);
  EXPECT_EQ("pc", host(bad.options));
  EXPECT_TRUE(bad.options.shared);

  Options longLine;
  EXPECT_THROW(read(longLine.options, "Host=" + std::string(300000, 'x') + "\n"),
               rdr::StringTooLongException);
  Options utf8;
  // The byte c3 opens a two-byte sequence, and '(' cannot continue one.
  EXPECT_THROW(read(utf8.options, "Host=p\xc3(\n"), plat::BadUtf8);
}

TEST(ConnectionFile, WritesChangedOptionsAndUnknownPairsBackUnchanged) {
  Options o;
  EXPECT_EQ("[Connection]\n[Options]\n", write(o.options));

  // Laid out in the writer's own order, parameters first and unknown pairs after them, so the
  // whole text can be compared.
  const std::string text =
      "[Connection]\nHost=pc:1\nIdentity=00ab\n[Options]\nShared=0\nName =value\nZz=1\n";
  read(o.options, text);
  EXPECT_EQ(text, write(o.options));
  // The stored password only when asked for, and never in plain text.
  o.options.setPassword("secret");
  std::string withPassword = write(o.options, true);
  // The leading line break ties the match to the start of a line; otherwise ProxyPassword= would
  // match too.
  EXPECT_NE(std::string::npos, withPassword.find("\nPassword="));
  EXPECT_EQ(std::string::npos, withPassword.find("secret"));
  EXPECT_EQ(std::string::npos, write(o.options).find("Password"));

  Options again;
  read(again.options, withPassword);
  EXPECT_EQ(o.options.password.length(), again.options.password.length());
  EXPECT_EQ(0, memcmp(o.options.password.data(), again.options.password.data(),
                      o.options.password.length()));
}

TEST(ConnectionFile, LineBreaksInValuesCannotAddPairs) {
  Options o;
  // Written raw, the second half of this value would be read back as a pair of its own and turn
  // Shared off.
  o.options.host = plat::String("pc\nShared=0");
  // A backslash right before a carriage return and a line feed: the escape character and both
  // break characters must each survive the round trip.
  o.options.userName.setParam("me\\\r\nFullScreen=1", 50);
  std::string text = write(o.options);
  EXPECT_EQ(std::string::npos, text.find("\nShared=0"));
  EXPECT_EQ(std::string::npos, text.find("\nFullScreen=1"));

  Options back;
  read(back.options, text);
  EXPECT_EQ("pc\nShared=0", host(back.options));
  EXPECT_STREQ("me\\\r\nFullScreen=1", back.options.userName.getValueText());
  EXPECT_TRUE(back.options.shared);
  EXPECT_FALSE(back.options.fullScreen);
  // A backslash before anything else is an ordinary character.
  read(back.options, "UserName=dom\\user\n");
  EXPECT_STREQ("dom\\user", back.options.userName.getValueText());
}

TEST(ConnectionFile, ProcessWideAndPathSettingsAreRefusedButKept) {
  Options o;
  zortest::LogCapture log("FileOptions");
  // Given in another order than they are written back. In byte order capitals come before '_' and
  // '_' before small letters, so _EnableTest lands between PasswordFile and display.
  const std::string options =
      "LogFile=/tmp/x\nConnectInParallel=1\nPasswordFile=/etc/shadow\npasswd=/etc/x\n"
      "_EnableTest=1\ndisplay=:9\nShared=0\n";
  read(o.options, "[Connection]\n[Options]\n" + options);
  EXPECT_STREQ("", o.logFile.getValueText());
  EXPECT_STREQ("0", o.wide.getValueText());
  // Still empty after both PasswordFile and its alias passwd were tried.
  EXPECT_STREQ("", o.options.getStringParameter("PasswordFile")->getValueText());
  EXPECT_FALSE(o.options.shared);
  EXPECT_EQ(1, log.count("LogFile is not taken from connection files"));
  // The log names the pair as the file spelled it, not the parameter behind the alias.
  EXPECT_EQ(1, log.count("passwd is not taken from connection files"));
  EXPECT_EQ(1, log.count("_EnableTest is not taken from connection files"));
  // Kept in byte order after the parameters.
  EXPECT_EQ("[Connection]\n[Options]\nShared=0\nConnectInParallel=1\nLogFile=/tmp/x\n"
            "PasswordFile=/etc/shadow\n_EnableTest=1\ndisplay=:9\npasswd=/etc/x\n",
            write(o.options));
}

TEST(ConnectionFile, SecretParametersFollowThePasswordChoice) {
  Options o;
  o.options.setProxyPassword("proxy secret");
  EXPECT_EQ(std::string::npos, write(o.options).find("ProxyPassword"));
  std::string text = write(o.options, true);
  EXPECT_NE(std::string::npos, text.find("\nProxyPassword="));
  EXPECT_EQ(std::string::npos, text.find("proxy secret"));
}

// A password inside the proxy's address is saved as ProxyPassword is, with
// the user before it, and the address alone: a file without passwords has
// none, and a file with them reads back to the same credentials. The
// options keep the address as it was given.
TEST(ConnectionFile, APasswordInsideTheProxyAddressIsSavedAsProxyPasswordIs) {
  // The user ends at the first ':' and the host starts after the last '@'. So
  // ann:p@s:s%25@proxy:3128 gives user ann, host proxy:3128 and, with %25 decoded to '%', password
  // p@s:s%.
  struct Case {
    const char *server, *proxyPassword, *address, *password;
  } cases[] = {
    {"socks5://ann:pw@proxy:1080", nullptr, "socks5://proxy:1080", "pw"},
    {"ann:p@s:s%25@proxy:3128", nullptr, "proxy:3128", "p@s:s%"},
    // Given twice, or two passwords: the one the connection uses.
    {"socks5://ann:pw@proxy:1080", "pw", "socks5://proxy:1080", "pw"},
    {"socks5://ann:pw@proxy:1080", "other", "socks5://proxy:1080", "pw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    Options o;
    o.options.get("ProxyServer")->setParam(c.server, plat::PreferencePriority);
    // A different user set separately, so that ann in the output shows the address's user wins.
    o.options.get("ProxyUserName")->setParam("bob", plat::PreferencePriority);
    if (c.proxyPassword) o.options.setProxyPassword(c.proxyPassword);
    std::string plain = write(o.options);
    EXPECT_NE(std::string::npos, plain.find(std::string("\nProxyServer=") + c.address + "\n")) << plain;
    EXPECT_NE(std::string::npos, plain.find("\nProxyUserName=ann\n")) << plain;
    EXPECT_EQ(std::string::npos, plain.find("ProxyPassword")) << plain;
    // In an address the password follows a colon, so this finds one left in place.
    EXPECT_EQ(std::string::npos, plain.find(std::string(":") + c.password)) << plain;

    std::string kept = write(o.options, true);
    EXPECT_EQ(std::string::npos, kept.find(std::string(":") + c.password)) << kept;
    Options back;
    read(back.options, kept);
    EXPECT_EQ(c.address, back.value("ProxyServer"));
    EXPECT_EQ("ann", back.value("ProxyUserName"));
    EXPECT_STREQ(c.password, back.options.getProxyPassword());
    // Splitting happens on the way out only; the options that were written still hold the full
    // address.
    EXPECT_EQ(c.server, o.value("ProxyServer"));
  }
  // An address without a password is written as it is.
  Options o;
  o.options.get("ProxyServer")->setParam("socks5://ann@proxy:1080", plat::PreferencePriority);
  EXPECT_EQ("[Connection]\n[Options]\nProxyServer=socks5://ann@proxy:1080\n", write(o.options, true));
}

TEST(ConnectionFile, SavedPrivatelyThroughATemporaryFile) {
  zortest::ScratchDir dir;
  Options o;
  o.options.host = plat::String("pc:1");
  std::string path = dir.at("conn.zor");
  // An older file readable by others, to show that saving leaves mode 0600 and does not keep 0644.
  dir.write("conn.zor", "old", 0644);
  cmisc::saveOptionsFile(path.c_str(), o.options, false);
  EXPECT_EQ("[Connection]\nHost=pc:1\n[Options]\n", zortest::ScratchDir::read(path));
  EXPECT_EQ(0600, zortest::ScratchDir::modeOf(path));
  // A mode of -1 stands for a file that is not there: the temporary one is gone after the save.
  EXPECT_EQ(-1, zortest::ScratchDir::modeOf(path + ".tmp"));

  Options back;
  cmisc::loadOptionsFile(path.c_str(), back.options);
  EXPECT_EQ("pc:1", host(back.options));
  EXPECT_THROW(cmisc::loadOptionsFile(dir.at("missing").c_str(), back.options), plat::Exception);
}

namespace {

  // A stored password and a proxy password, as a connection file holds
  // them: hex text of their stored form.
  struct Secrets {
    // Declared before passwordHex, which is made from it.
    zortest::SecretBytes password{16, zortest::SecretBytes::Binary};
    zortest::SecretBytes passwordHex = zortest::SecretBytes::hexOf(password);
    // Only the hex text is kept, since no test needs the bytes behind it.
    zortest::SecretBytes proxyHex = zortest::SecretBytes::hexOf(
      zortest::SecretBytes(16, zortest::SecretBytes::Binary));
    zortest::SecretBytes inAddress{16, zortest::SecretBytes::Letters};

    // Returns names instead of the bytes found, so a failed comparison tells which secret was left
    // without printing it.
    std::vector<std::string> found() const {
      std::vector<std::string> where;
      if (password.foundElsewhere()) where.push_back("password");
      if (passwordHex.foundElsewhere()) where.push_back("password text");
      if (proxyHex.foundElsewhere()) where.push_back("proxy password text");
      if (inAddress.foundElsewhere()) where.push_back("password inside the proxy's address");
      return where;
    }

    // The proxy's address with the password inside, in a text the caller
    // wipes: made in place, so that no other copy is left behind.
    std::string address() const {
      std::string text;
      // 13 + 16 + 11 = 40 characters fit into 64, so no append moves the text and leaves an old
      // buffer behind.
      text.reserve(64);
      text.append("socks5://ann:");
      text.append(inAddress.c_str(), inAddress.size());
      text.append("@proxy:1080");
      return text;
    }
  };

}

// Once the options are gone, neither password of a connection file read
// or written is anywhere in the process's writable memory.
TEST(ConnectionFile, NoCopyOfThePasswordsOutlivesReadingTheFile) {
  zortest::ScratchDir dir;
  std::string path = dir.at("conn.zor");
  Secrets secrets;
  // Written piece by piece straight to the descriptor, because a string or buffered stream holding
  // the whole file would itself leave copies for the search to find. Each count is the length of
  // its text without the closing zero.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(30, write(fd, "[Connection]\nHost=pc\nPassword=", 30));
  secrets.passwordHex.appendTo(fd);
  ASSERT_EQ(25, write(fd, "\n[Options]\nProxyPassword=", 25));
  secrets.proxyHex.appendTo(fd);
  ASSERT_EQ(35, write(fd, "\nShared=0\nProxyServer=socks5://ann:", 35));
  secrets.inAddress.appendTo(fd);
  ASSERT_EQ(12, write(fd, "@proxy:1080\n", 12));
  close(fd);
  {
    // The inner block destroys the options before the search below.
    Options o;
    cmisc::loadOptionsFile(path.c_str(), o.options);
    // Stops the test on another length, so that the comparison of 16 bytes stays within the
    // buffer.
    ASSERT_EQ(16, o.options.password.length());
    EXPECT_EQ(0, memcmp(o.options.password.data(), secrets.password.data(), 16));
    EXPECT_STREQ(secrets.proxyHex.c_str(),
                 o.options.getStringParameter("ProxyPassword")->getValueText());
    EXPECT_FALSE(o.options.shared);
  }
  EXPECT_EQ(std::vector<std::string>(), secrets.found());
}

TEST(ConnectionFile, NoCopyOfThePasswordsOutlivesWritingTheFile) {
  zortest::ScratchDir dir;
  std::string path = dir.at("conn.zor");
  Secrets secrets;
  {
    Options o;
    o.options.password.assign(secrets.password.data(), 16);
    o.options.getStringParameter("ProxyPassword")->setParam(secrets.proxyHex.c_str(), 50);
    o.options.shared.setValue(false, 50);
    cmisc::saveOptionsFile(path.c_str(), o.options, true);
  }
  {
    // The address goes into a file of its own: its password would take the place of the separate
    // ProxyPassword tested above.
    Options o;
    std::string address = secrets.address();
    o.options.get("ProxyServer")->setParam(address.c_str(), 50);
    // Freeing a string does not clear it, so the test's own copy has to be wiped before the
    // search.
    plat::wipe(&address[0], address.size());
    cmisc::saveOptionsFile(dir.at("proxy.zor").c_str(), o.options, true);
  }
  // Must come before the files are loaded back, as that brings the secrets into memory again.
  EXPECT_EQ(std::vector<std::string>(), secrets.found());
  Options back;
  cmisc::loadOptionsFile(path.c_str(), back.options);
  EXPECT_TRUE(back.options.password == plat::MBuf<unsigned char>(secrets.password.data(), 16));
  EXPECT_STREQ(secrets.proxyHex.c_str(),
               back.options.getStringParameter("ProxyPassword")->getValueText());
  Options proxy;
  cmisc::loadOptionsFile(dir.at("proxy.zor").c_str(), proxy.options);
  EXPECT_EQ("socks5://proxy:1080", proxy.value("ProxyServer"));
  EXPECT_STREQ(secrets.inAddress.c_str(), proxy.options.getProxyPassword());
}
