#include "libs/gaxVwr/CFeatureListenMode.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/io/Io.h"
#include "lib1/os/AppInfo.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/Exception.h"
#include "libs/gaxVwr/ListeningViewerUnixMac.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CFeatureMgr.h"

#include "tests/support/ScratchDir.h"
#include "tests/support/TestSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

  // Names in dir beginning with prefix.
  std::vector<std::string> namesWith(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name).compare(0, prefix.size(), prefix) == 0) out.push_back(e->d_name);
      closedir(d);
    }
    return out;
  }

  std::string errorOf(const std::function<void()>& f, std::string* type = nullptr) {
    try {
      f();
    } catch (const plat::Exception& e) {
      if (type) *type = e.typeName();
      return e.str();
    }
    return "<no error>";
  }

  int freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
  }

  struct ListenFeature : public ::testing::Test {
    ListenFeature() : options(nullptr) {
      os::AppInfo::set("zorviewer", "Quennet", "zor", nullptr, nullptr);
      feature = new gaxVwr::CFeatureListenMode(&mgr, &childIo, &words);
      mgr.enableAll(true);
      feature->registerParameters(options);
    }
    vwr::CFeatureMgr mgr;
    gaxVwr::CFeatureListenMode* feature;
    vwr::CConnOptions options;
    std::unique_ptr<io::Io> childIo;
    plat::StringList words;
  };

}

TEST_F(ListenFeature, PortWordsOutsideThePortRangeAreBadArguments) {
  for (const char* word : {"0", "70000", "host", "5x", "-1"}) {
    const char* args[] = {"-listen", word, nullptr};
    const char* const* cursor = args;
    std::string type;
    std::string text = errorOf([&] { feature->handleArg(cursor); }, &type);
    EXPECT_EQ("BadCmdLineArg", type) << word;
    EXPECT_EQ(std::string("Bad argument '") + word + "'.  Run with -help for usage.", text);
  }
  EXPECT_EQ(5901, gaxVwr::CFeatureListenMode::parseListenPort("5901"));
  EXPECT_EQ(0x1600, gaxVwr::CFeatureListenMode::parseListenPort("0x1600"));
  EXPECT_EQ(65535, gaxVwr::CFeatureListenMode::parseListenPort("65535"));

  std::ostringstream usage;
  feature->printCommandUsage(usage, false);
  EXPECT_EQ("  -listen [PORT]          Listen for reverse connections on PORT (default\n"
            "                          5500).\n",
            usage.str());
}

TEST_F(ListenFeature, ListenerChildTakesTheSocketAndTheDaemonsWords) {
  for (const char* word : {"abc", "", "99999"}) {
    const char* args[] = {"-listenerchild", word, nullptr};
    const char* const* cursor = args;
    std::string type;
    EXPECT_EQ("Bad argument '-listenerchild'.",
              errorOf([&] { feature->handleArg(cursor); }, &type))
        << word;
    EXPECT_EQ("BadCmdLineArg", type);
  }
  const char* lone[] = {"-listenerchild", nullptr};
  const char* const* cursor = lone;
  EXPECT_EQ("Bad argument '-listenerchild'.", errorOf([&] { feature->handleArg(cursor); }));

  plat::StringList daemonWords;
  daemonWords.emplace_back("-Shared=0");
  daemonWords.emplace_back("-UserName");
  daemonWords.emplace_back("me");
  int wordsFd = gaxVwr::writeOptionWords(daemonWords);
  int pair[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
  close(pair[1]);
  std::string wordsText = std::to_string(wordsFd), socketText = std::to_string(pair[0]);
  const char* args[] = {"-listeneroptions", wordsText.c_str(), "-listenerchild",
                        socketText.c_str(), nullptr};
  cursor = args;
  ASSERT_TRUE(feature->handleArg(cursor));
  EXPECT_EQ(args + 1, cursor);
  EXPECT_FALSE(options.shared);
  EXPECT_STREQ("me", options.userName.getValueText());
  EXPECT_EQ(3u, words.size());
  EXPECT_EQ(-1, fcntl(wordsFd, F_GETFD));

  cursor++;
  ASSERT_TRUE(feature->handleArg(cursor));
  EXPECT_EQ(args + 3, cursor);
  ASSERT_NE(nullptr, childIo.get());
  EXPECT_TRUE(childIo->hasFlag("incoming"));
  EXPECT_STREQ("zorviewer-listenerchild.log",
               plat::Configuration::global()->get("LogFile")->getValueStr().get());
  childIo.release()->shutdown(false, false);
}

TEST(ListeningDaemon, EveryConnectionStartsAChildOnItsSocket) {
  zortest::ScratchDir dir;
  // The child records its arguments, what its last argument names and the
  // words handed to it, then marks itself done.
  dir.write("child",
            "#!/bin/sh\n"
            "d=$(dirname \"$0\")\n"
            "for a in \"$@\"; do last=$a; done\n"
            "readlink /proc/$$/fd/$last > \"$d/fd.$$\"\n"
            "if [ \"$1\" = -listeneroptions ]; then tr '\\000' '\\n' < /proc/$$/fd/$2 > "
            "\"$d/words.$$\"; fi\n"
            "printf '%s\\n' \"$@\" > \"$d/args.$$\"\n"
            "touch \"$d/done.$$\"\n",
            0700);
  io::FdSelectManager dispatcher;
  plat::StringList words;
  words.emplace_back("-FullScreen=1");
  words.emplace_back("-ProxyPassword");
  words.emplace_back("hush");
  std::unique_ptr<gaxVwr::ListeningViewerUnixMac> daemon;
  int port = 0;
  for (int attempt = 0; attempt < 5 && !daemon; attempt++) {
    port = freePort();
    try {
      daemon.reset(new gaxVwr::ListeningViewerUnixMac("127.0.0.1", port, nullptr, words,
                                                      dir.at("child").c_str()));
    } catch (const plat::Exception&) {
    }
  }
  ASSERT_TRUE(daemon);

  zortest::TestSocket first = zortest::TestSocket::connectLoopback(port);
  zortest::TestSocket second = zortest::TestSocket::connectLoopback(port);
  auto doneCount = [&] { return namesWith(dir.path(), "done.").size(); };
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (doneCount() < 2 && std::chrono::steady_clock::now() < end) dispatcher.wait(20);
  ASSERT_EQ(2u, doneCount());

  for (const char* kind : {"args", "fd", "words"}) {
    std::vector<std::string> names = namesWith(dir.path(), std::string(kind) + ".");
    EXPECT_EQ(2u, names.size()) << kind;
    for (const std::string& name : names) {
      std::string text = zortest::ScratchDir::read(dir.at(name));
      if (std::string(kind) == "fd") {
        EXPECT_EQ(0u, text.find("socket:")) << text;
      } else if (std::string(kind) == "words") {
        EXPECT_EQ("-FullScreen=1\n-ProxyPassword\nhush\n", text);
      } else {
        // A password among the words never shows on the command line.
        EXPECT_EQ(std::string::npos, text.find("hush")) << text;
        std::istringstream lines(text);
        std::vector<std::string> a;
        std::string line;
        while (std::getline(lines, line)) a.push_back(line);
        ASSERT_EQ(4u, a.size()) << text;
        EXPECT_EQ("-listeneroptions", a[0]);
        EXPECT_EQ("-listenerchild", a[2]);
        EXPECT_NE(std::string::npos, a[3].find_first_of("0123456789"));
      }
    }
  }
}

TEST(ListeningDaemon, APortInUseIsAListeningFailure) {
  io::FdSelectManager dispatcher;
  zortest::TestSocket taken = zortest::TestSocket::listenLoopback(0);
  sockaddr_in a{};
  socklen_t len = sizeof(a);
  getsockname(taken.fd(), reinterpret_cast<sockaddr*>(&a), &len);
  plat::StringList words;
  std::string type;
  std::string text = errorOf(
      [&] {
        gaxVwr::ListeningViewerUnixMac("127.0.0.1", ntohs(a.sin_port), nullptr, words,
                                       "/bin/true");
      },
      &type);
  EXPECT_EQ("ListeningFailed", type) << text;
  EXPECT_EQ("Unable to listen for incoming connections", text);
}
