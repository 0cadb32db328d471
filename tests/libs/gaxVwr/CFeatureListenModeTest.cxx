/*
 * Follows the listening viewer's command line from both ends: the words that ask for a daemon, and
 * the words and descriptors a daemon hands to its child. Arguments go through handleArg(), which
 * moves a cursor along the array, and the results show in the options, the word list and the
 * child's Io that the fixture shares with the feature. The last two tests search for stray copies
 * of a secret, so they must first clear each place that may rightly hold one.
 */
#include "libs/gaxVwr/CFeatureListenMode.h"

#include "lib1/io/Io.h"
#include "lib1/os/AppInfo.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/Exception.h"
#include "libs/cmisc/CFeatureFileOptions.h"
#include "libs/gaxVwr/ListeningViewerUnixMac.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CFeatureMgr.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SecretBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

  // Returns the text of a plat::Exception, or "<no error>" so that a missing exception fails the
  // comparison with a readable text. In that case type is left untouched. Other exceptions pass
  // through.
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
      // The feature gets the addresses of childIo and words, so the tests read its results
      // straight from the fixture. The program name set just before shows up again in the child's
      // log file name.
      feature = new gaxVwr::CFeatureListenMode(&mgr, &childIo, &words);
      mgr.enableAll(true);
      feature->registerParameters(options);
    }
    vwr::CFeatureMgr mgr;
    gaxVwr::CFeatureListenMode* feature;
    vwr::CConnOptions options;
    std::unique_ptr<io::Io> childIo;
    plat::WipedStringList words;
    // A secret the daemon's words may carry.
    plat::BinaryParameter ticket{"TestTicket", "A secret.", 0, nullptr, &options, false, true};
  };

  // The words as a daemon hands them to its child: "-listeneroptions FD".
  struct DaemonWords {
    // The words are written first and only the descriptor's number goes on the command line.
    // fdText must stay declared before args, which takes its c_str(), and cursor points into this
    // same object, so a copy would still point into the first one.
    explicit DaemonWords(const plat::WipedStringList& words)
      : fdText(std::to_string(gaxVwr::writeOptionWords(words))) {}
    std::string fdText;
    const char* args[3] = {"-listeneroptions", fdText.c_str(), nullptr};
    const char* const* cursor = args;
  };

}

TEST_F(ListenFeature, PortWordsOutsideThePortRangeAreBadArguments) {
  // One word below the range, one above 65535, one that is no number and one with a letter after
  // its digit.
  for (const char* word : {"0", "70000", "host", "5x"}) {
    const char* args[] = {"-listen", word, nullptr};
    const char* const* cursor = args;
    std::string type;
    std::string text = errorOf([&] { feature->handleArg(cursor); }, &type);
    EXPECT_EQ("BadCmdLineArg", type) << word;
    EXPECT_EQ(std::string("Bad argument '") + word + "'.  Run with -help for usage.", text);
  }
  EXPECT_EQ(5901, gaxVwr::CFeatureListenMode::parseListenPort("5901"));
  // Hexadecimal is accepted too: 0x1600 is 5632. The next line takes the highest port there is.
  EXPECT_EQ(0x1600, gaxVwr::CFeatureListenMode::parseListenPort("0x1600"));
  EXPECT_EQ(65535, gaxVwr::CFeatureListenMode::parseListenPort("65535"));

  std::ostringstream usage;
  feature->printCommandUsage(usage, false);
  EXPECT_EQ("  -listen [PORT]          Listen for reverse connections on PORT (default\n"
            "                          5500).\n",
            usage.str());
}

// The daemon starts only once the whole command line has been read, so
// options may stand before or after "-listen" and its port.
TEST_F(ListenFeature, ListenOnlyNotesThePortAndTheDaemonWaitsForTheWholeLine) {
  // The count in consumed includes "-listen" itself. The cursor is left on the last word used, so
  // "-listen 5993" has 2 consumed and ends at index 1.
  struct Case {
    std::vector<const char*> args;
    int consumed, port;
  } cases[] = {
    {{"-listen", nullptr}, 1, 5500},
    {{"-listen", "5993", "-Shared=0", nullptr}, 2, 5993},
    {{"-LISTEN", "-Shared=0", nullptr}, 1, 5500},
    {{"-listen", "--", "host", nullptr}, 1, 5500},
    // A setting where the port may stand is left to the options.
    {{"-listen", "Ticket=zz01", "5993", nullptr}, 1, 5500},
    {{"-listen", "UserName", nullptr}, 1, 5500},
  };
  for (const Case& c : cases) {
    // Each row has its own feature, so a port noted for one row cannot pass for the result of the
    // next.
    gaxVwr::CFeatureListenMode listen(&mgr, &childIo, &words);
    listen.registerParameters(options);
    const char* const* cursor = c.args.data();
    EXPECT_TRUE(listen.handleArg(cursor)) << c.args[1];
    EXPECT_EQ(c.args.data() + c.consumed - 1, cursor) << c.args[1];
    EXPECT_EQ(c.port, listen.listenPort());
  }
  // A host beside it is refused rather than ignored.
  const char* args[] = {"-listen", nullptr};
  const char* const* cursor = args;
  // Reading "-listen" succeeds even so. The refusal comes only from argsProcessed(), once the
  // hosts are known.
  ASSERT_TRUE(feature->handleArg(cursor));
  plat::StringList hosts;
  hosts.emplace_back("pc");
  std::string type;
  EXPECT_EQ("Bad argument 'pc'.  Run with -help for usage.",
            errorOf([&] { feature->argsProcessed(hosts); }, &type));
  EXPECT_EQ("BadCmdLineArg", type);
}

TEST_F(ListenFeature, ListenerChildTakesTheSocketAndTheDaemonsWords) {
  // A word, an empty text and a number that is not an open descriptor. Unlike a bad port, the
  // message names the option and not its value.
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

  // Both spellings are used: "-Shared=0" is one word, while "-UserName" and "me" are two. That
  // makes the three words counted below.
  plat::WipedStringList daemonWords;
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
  // The cursor rests on the option's value, so the caller steps once to reach "-listenerchild".
  EXPECT_EQ(args + 1, cursor);
  EXPECT_FALSE(options.shared);
  EXPECT_STREQ("me", options.userName.getValueText());
  EXPECT_EQ(3u, words.size());
  // fcntl() fails on a closed descriptor: reading the words must also close the one they came
  // through.
  EXPECT_EQ(-1, fcntl(wordsFd, F_GETFD));

  cursor++;
  ASSERT_TRUE(feature->handleArg(cursor));
  EXPECT_EQ(args + 3, cursor);
  ASSERT_NE(nullptr, childIo.get());
  EXPECT_TRUE(childIo->hasFlag("incoming"));
  EXPECT_STREQ("zorviewer-listenerchild.log",
               plat::Configuration::global()->get("LogFile")->getValueStr().get());
  // Released first, so the fixture's unique_ptr no longer deletes the object when the test ends.
  childIo.release()->shutdown(false, false);
}

// The child's words pass only through wiped buffers, and a refused secret
// among them is named without its value.
TEST_F(ListenFeature, TheDaemonsWordsLeaveNoCopyOfASecret) {
  zortest::SecretBytes secret = zortest::SecretBytes::hexOf({24, zortest::SecretBytes::Binary});
  {
    // The inner block destroys the daemon's list and the words given before the search for copies,
    // since they would be found as well.
    plat::WipedStringList daemonWords;
    daemonWords.emplace_back("-TestTicket");
    daemonWords.emplace_back(secret.c_str());
    DaemonWords given(daemonWords);
    ASSERT_TRUE(feature->handleArg(given.cursor));
  }
  // The secret is hexadecimal text with two digits for each byte, so the parameter holds half as
  // many bytes as the text has characters.
  EXPECT_EQ(static_cast<int>(secret.size() / 2), ticket.length());
  ASSERT_EQ(2u, words.size());
  EXPECT_EQ(0, strcmp(secret.c_str(), words[1].get()));
  // The word list and the parameter rightly hold the secret until now. Both are emptied so that
  // foundElsewhere() can only meet a copy nobody cleared.
  words.clear();
  ticket.unset(plat::PreferencePriority);
  EXPECT_FALSE(secret.foundElsewhere());

  plat::WipedStringList bad;
  // The letters "zz" are not hexadecimal digits, so the value is refused. The message must keep
  // the parameter's name and hide the rest.
  bad.emplace_back("-TestTicket=zz0123456789abcdef");
  DaemonWords given(bad);
  EXPECT_EQ("Bad argument '-TestTicket=<hidden>'.  Run with -help for usage.",
            errorOf([&] { feature->handleArg(given.cursor); }));
}

// A connection file's settings reach the child through the same wiped
// words as the command line's, and leave no copy of a secret behind.
TEST_F(ListenFeature, AConnectionFilesSettingsReachTheChildWithoutACopyOfASecret) {
  zortest::SecretBytes secret = zortest::SecretBytes::hexOf({24, zortest::SecretBytes::Binary});
  zortest::ScratchDir dir;
  std::string path = dir.at("saved.zor");
  {
    dir.write("saved.zor", "[Connection]\nHost=pc\n[Options]\nUserName=fromfile\nTestTicket=");
    // The secret is appended through the descriptor and not built into the text above, which would
    // leave a copy in this test's own strings.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    secret.appendTo(fd);
    close(fd);
  }
  plat::WipedStringList daemonWords;
  {
    cmisc::CFeatureFileOptions files(&mgr, &daemonWords);
    files.registerParameters(options);
    const char* args[] = {"-config", path.c_str(), nullptr};
    const char* const* cursor = args;
    ASSERT_TRUE(files.handleArg(cursor));
  }
  // Reading the file has set these options in this process too. They are cleared so that the
  // values checked below can only come from the words handed to the child.
  ticket.unset(plat::PreferencePriority);
  options.userName.unset(plat::PreferencePriority);
  options.host = plat::String();
  {
    DaemonWords given(daemonWords);
    // The words have already been written to the descriptor when given was made, so the list can
    // be emptied before the child's side reads them.
    daemonWords.clear();
    ASSERT_TRUE(feature->handleArg(given.cursor));
  }
  EXPECT_EQ(static_cast<int>(secret.size() / 2), ticket.length());
  EXPECT_STREQ("fromfile", options.userName.getValueText());
  EXPECT_STREQ("pc", options.host.get());

  words.clear();
  ticket.unset(plat::PreferencePriority);
  options.userName.unset(plat::PreferencePriority);
  EXPECT_FALSE(secret.foundElsewhere());
}
