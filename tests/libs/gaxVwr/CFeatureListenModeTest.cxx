#include "libs/gaxVwr/CFeatureListenMode.h"

#include "lib1/io/Io.h"
#include "lib1/os/AppInfo.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/Exception.h"
#include "libs/gaxVwr/ListeningViewerUnixMac.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CFeatureMgr.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

  std::string errorOf(const std::function<void()>& f, std::string* type = nullptr) {
    try {
      f();
    } catch (const plat::Exception& e) {
      if (type) *type = e.typeName();
      return e.str();
    }
    return "<no error>";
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
