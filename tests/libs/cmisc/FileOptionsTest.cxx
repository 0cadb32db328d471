#include "libs/cmisc/FileOptions.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/Utf8.h"
#include "lib1/rdr/Exception.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "libs/vwr/CConnOptions.h"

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

  // Connection options over a process-wide set of their own, so that no
  // test touches the real "Global" configuration.
  struct Options {
    Options()
      : global("TestWide"),
        logFile("LogFile", "log file", "", false, &global),
        wide("ConnectInParallel", "process-wide", "0", false, &global),
        passwd("PasswordFile"), options(&global) {
      options.addStringParameter("ProxyPassword", "proxy password", "", 0, true);
      options.addStringParameter("PasswordFile", "password file", "", 0);
      options.addAlias("passwd", &passwd);
    }
    plat::Configuration global;
    plat::StringParameter logFile;
    plat::StringParameter wide;
    plat::ParameterAlias passwd;
    vwr::CConnOptions options;
  };

  void read(vwr::CConnOptions& options, const std::string& text) {
    rdr::MemInStream is(text.data(), text.size());
    cmisc::readOptions(is, options);
  }

  std::string write(const vwr::CConnOptions& options, bool withPassword = false) {
    rdr::MemOutStream os;
    cmisc::writeOptions(os, options, withPassword);
    return std::string(reinterpret_cast<const char*>(os.data()), static_cast<size_t>(os.length()));
  }

  std::string host(const vwr::CConnOptions& options) {
    return options.host.get() ? options.host.get() : "<none>";
  }

}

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
    Options o;
    read(o.options, c.text);
    EXPECT_EQ(c.host, host(o.options)) << c.text;
  }
}

TEST(ConnectionFile, ParametersUnknownPairsAndErrors) {
  Options o;
  read(o.options,
       "; saved\n[Connection]\nHost=pc\nshared=0\n\n[Options]\nName =value\nZz=1\nAa=2\n");
  EXPECT_FALSE(o.options.shared);
  EXPECT_EQ(50, o.options.shared.getPriority());
  EXPECT_EQ("value", o.options.extraOptions["Name "]);
  // A refused value stays as a pair under the parameter's name.
  read(o.options, "FullScreen=perhaps\n");
  EXPECT_EQ("perhaps", o.options.extraOptions["FullScreen"]);

  Options bad;
  EXPECT_THROW(
      {
        try {
          read(bad.options, "Host=pc\nno pair here\nShared=0\n");
        } catch (const plat::Exception& e) {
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
  EXPECT_THROW(read(utf8.options, "Host=p\xc3(\n"), plat::BadUtf8);
}

TEST(ConnectionFile, WritesChangedOptionsAndUnknownPairsBackUnchanged) {
  Options o;
  EXPECT_EQ("[Connection]\n[Options]\n", write(o.options));

  const std::string text =
      "[Connection]\nHost=pc:1\nIdentity=00ab\n[Options]\nShared=0\nName =value\nZz=1\n";
  read(o.options, text);
  EXPECT_EQ(text, write(o.options));
  // The stored password only when asked for, and never in plain text.
  o.options.setPassword("secret");
  std::string withPassword = write(o.options, true);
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
  o.options.host = plat::String("pc\nShared=0");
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
  const std::string options =
      "LogFile=/tmp/x\nConnectInParallel=1\nPasswordFile=/etc/shadow\npasswd=/etc/x\n"
      "_EnableTest=1\ndisplay=:9\nShared=0\n";
  read(o.options, "[Connection]\n[Options]\n" + options);
  EXPECT_STREQ("", o.logFile.getValueText());
  EXPECT_STREQ("0", o.wide.getValueText());
  EXPECT_STREQ("", o.options.getStringParameter("PasswordFile")->getValueText());
  EXPECT_FALSE(o.options.shared);
  EXPECT_EQ(1, log.count("LogFile is not taken from connection files"));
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

TEST(ConnectionFile, SavedPrivatelyThroughATemporaryFile) {
  zortest::ScratchDir dir;
  Options o;
  o.options.host = plat::String("pc:1");
  std::string path = dir.at("conn.zor");
  dir.write("conn.zor", "old", 0644);
  cmisc::saveOptionsFile(path.c_str(), o.options, false);
  EXPECT_EQ("[Connection]\nHost=pc:1\n[Options]\n", zortest::ScratchDir::read(path));
  EXPECT_EQ(0600, zortest::ScratchDir::modeOf(path));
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
    zortest::SecretBytes password{16, zortest::SecretBytes::Binary};
    zortest::SecretBytes passwordHex = zortest::SecretBytes::hexOf(password);
    zortest::SecretBytes proxyHex = zortest::SecretBytes::hexOf(
      zortest::SecretBytes(16, zortest::SecretBytes::Binary));

    std::vector<std::string> found() const {
      std::vector<std::string> where;
      if (password.foundElsewhere()) where.push_back("password");
      if (passwordHex.foundElsewhere()) where.push_back("password text");
      if (proxyHex.foundElsewhere()) where.push_back("proxy password text");
      return where;
    }
  };

}

// Once the options are gone, neither password of a connection file read
// or written is anywhere in the process's writable memory.
TEST(ConnectionFile, NoCopyOfThePasswordsOutlivesReadingTheFile) {
  zortest::ScratchDir dir;
  std::string path = dir.at("conn.zor");
  Secrets secrets;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(30, write(fd, "[Connection]\nHost=pc\nPassword=", 30));
  secrets.passwordHex.appendTo(fd);
  ASSERT_EQ(25, write(fd, "\n[Options]\nProxyPassword=", 25));
  secrets.proxyHex.appendTo(fd);
  ASSERT_EQ(10, write(fd, "\nShared=0\n", 10));
  close(fd);
  {
    Options o;
    cmisc::loadOptionsFile(path.c_str(), o.options);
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
  EXPECT_EQ(std::vector<std::string>(), secrets.found());
  Options back;
  cmisc::loadOptionsFile(path.c_str(), back.options);
  EXPECT_TRUE(back.options.password == plat::MBuf<unsigned char>(secrets.password.data(), 16));
  EXPECT_STREQ(secrets.proxyHex.c_str(),
               back.options.getStringParameter("ProxyPassword")->getValueText());
}
