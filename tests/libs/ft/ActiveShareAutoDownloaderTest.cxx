/*
 * Checks which shares are fetched without a user's action and into which folder. A test plays the
 * server by feeding a share's control, entry and end of listing through the harness. The
 * downloader reacts inside those calls, and the test then reads the file requests sent, the folder
 * questions asked and the lines recorded. The FetchDir parameter picks the path: a folder, a
 * question for each share, or, when empty, a folder looked up from the environment.
 */
#include "libs/ft/ActiveShareAutoDownloader.h"

#include "libs/ft/CExtension.h"
#include "libs/ft/ShareProxy.h"
#include "tests/libs/ft/DownloadRecorder.h"
#include "tests/libs/ft/FtHarness.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace fttest;
using zortest::ScratchDir;

namespace {

  // Records the folder questions.
  struct Asker : ft::ActiveShareAutoDownloader::GetDirCallback {
    // Returns without an answer, so the share stays pending until the test calls download() or
    // forget() with this pointer.
    void askDirectory(ft::ShareProxy* proxy) override { asked.push_back(proxy); }
    std::vector<ft::ShareProxy*> asked;
  };

  // An environment variable set or unset for one scope.
  class EnvOverride {
  public:
    // The old value is copied before setenv, which may invalidate getenv's pointer. A null value
    // unsets the variable, which is not the same as setting it to "". The name is not copied and
    // must outlive this object.
    EnvOverride(const char* name, const char* value) : name(name) {
      if (const char* old = getenv(name)) saved = std::make_unique<std::string>(old);
      if (value) setenv(name, value, 1);
      else unsetenv(name);
    }
    ~EnvOverride() {
      if (saved) setenv(name, saved->c_str(), 1);
      else unsetenv(name);
    }
  private:
    const char* name;
    std::unique_ptr<std::string> saved;
  };

  class AutoDownload : public ::testing::Test {
  protected:
    AutoDownload() : rec(dir.path() + "/") { autoDl.getShareDownloader()->setCallback(&rec); }

    // The server pushes a share of one file, named after its number.
    void push(uint32_t seq, uint32_t flags) {
      // Flag 1 marks the share active; with 0 it is announced but not fetched.
      h->feed(pdu::shareCtrl(seq, 0, flags));
      pdu::Entry e;
      e.name = "file" + std::to_string(seq);
      e.size = 1;
      h->feed(pdu::shareData(seq, 1, pdu::entry(e)));
      h->feed(pdu::shareData(seq, 0, {}));
    }
    // Takes what was sent since the last look, so a second call does not repeat earlier names.
    std::vector<std::string> requested() {
      std::vector<std::string> names;
      for (const pdu::Pdu& p : h->sent())
        if (p.type == pdu::ReqFile) names.push_back(p.text);
      return names;
    }

    // The order of the members matters: rec takes its root from dir, and the harness and the
    // downloader get the engine's address. The harness sits behind a pointer so that a test can
    // end the connection early.
    ScratchDir dir;
    ft::CExtension engine;
    std::unique_ptr<Harness> h = std::make_unique<Harness>(&engine);
    Asker asker;
    ft::ActiveShareAutoDownloader autoDl{&engine, &asker};
    DownloadRecorder rec;
  };

  using Names = std::vector<std::string>;

}

TEST_F(AutoDownload, OnlyActiveSharesAreFetchedAtOnce) {
  ParamOverride folder("FetchDir", dir.path().c_str());
  push(1, 0);
  EXPECT_EQ(Names{}, requested());
  push(2, 1);
  EXPECT_EQ(Names{"file2"}, requested());
  EXPECT_TRUE(rec.has("added file2"));
}

TEST_F(AutoDownload, AskEveryTimeWaitsForEachAnswer) {
  ParamOverride ask("FetchDir", "?");
  push(1, 1);
  push(2, 1);
  push(3, 1);
  ASSERT_EQ(3u, asker.asked.size());
  EXPECT_EQ(Names{}, requested());
  EXPECT_EQ(asker.asked[0], autoDl.firstPending());

  // Dropping the first question moves firstPending() on to the second, and nothing is requested
  // for the dropped share.
  autoDl.forget(asker.asked[0]);
  EXPECT_EQ(asker.asked[1], autoDl.firstPending());
  autoDl.download(asker.asked[1], dir.path().c_str());
  EXPECT_EQ(Names{"file2"}, requested());

  // The connection ends before the last answer: only a cancelled row.
  h.reset();
  autoDl.download(asker.asked[2], dir.path().c_str());
  EXPECT_EQ("stopped: Download cancelled.", rec.lines.back());
  EXPECT_EQ(nullptr, autoDl.firstPending());
}

TEST_F(AutoDownload, NoUsableFolderFetchesNothing) {
  struct Case {
    const char* fetchDir;
    const char* xdg;
    const char* home;
    const char* logged;
  };
  const Case cases[] = {
    {"", nullptr, nullptr, "unknown environment variable: HOME"},
    // An empty desktop folder is no reason to write into "/".
    {"", "", "/tmp", "No download directory is configured"},
  };
  uint32_t seq = 0;
  // The first case has no variable to fall back on. In the second, XDG_DESKTOP_DIR is set but
  // empty, and HOME does not stand in for it.
  for (const Case& c : cases) {
    ParamOverride folder("FetchDir", c.fetchDir);
    EnvOverride xdg("XDG_DESKTOP_DIR", c.xdg);
    EnvOverride home("HOME", c.home);
    zortest::LogCapture log("AutoDownloader");
    rec.lines.clear();
    push(++seq, 1);
    EXPECT_EQ(1, log.count(c.logged)) << c.logged;
    EXPECT_EQ(Names{}, requested()) << c.logged;
    // The user gets one text for both causes; the log tells them apart.
    EXPECT_EQ((Names{std::string("error ") + ft::ShareDownloader::noFolderText}), rec.lines) << c.logged;
  }
}

TEST_F(AutoDownload, AskingWithoutAWindowIsAnError) {
  ParamOverride ask("FetchDir", "?");
  autoDl.setGetDirCallback(nullptr);
  zortest::LogCapture log("AutoDownloader");
  push(1, 1);
  EXPECT_EQ(1, log.count("fetchDir configured for 'Ask every time' but no callback"));
  // A question that nobody can answer must not stay pending.
  EXPECT_EQ(nullptr, autoDl.firstPending());
}
