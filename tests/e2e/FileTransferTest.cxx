// File transfer in the running program against the scripted server: a
// share the server pushes lands in FetchDir under a free name, a folder
// sent through the F8 menu's window and its chooser reaches the server,
// hostile names end the session, and closing mid-transfer asks first.

// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "tests/e2e/Channel.h"
#include "tests/e2e/Session.h"
#include "tests/support/MuiClient.h"
#include "tests/support/Png.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SmallDisk.h"

#include <X11/keysym.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using zortest::ScratchDir;

namespace {

  const char* const windowTitle = "Zor Viewer - File Transfer";

  // A folder "tree" of a text file, a larger file below a folder and an
  // empty folder, each with a mode of its own.
  struct Tree {
    Tree() {
      mkdir(dir.at("tree").c_str(), 0755);
      dir.write("tree/notes.txt", "notes\n", 0640);
      mkdir(dir.at("tree/sub").c_str(), 0755);
      std::string data;
      for (int i = 0; i < 300000; i++) data += static_cast<char>(i * 7 % 251);
      dir.write("tree/sub/data.bin", data, 0755);
      mkdir(dir.at("tree/sub/empty").c_str(), 0750);
      chmod(dir.at("tree/sub/empty").c_str(), 0750);
    }
    // The tree came over byte for byte below the folder at, with the modes
    // masked by the umask of the side that wrote it.
    void expectCopyAt(const std::string& at, unsigned mask) const {
      for (const char* name : {"/notes.txt", "/sub/data.bin"})
        EXPECT_EQ(ScratchDir::read(dir.at("tree") + name), ScratchDir::read(at + name)) << name;
      for (const char* name : {"", "/notes.txt", "/sub", "/sub/data.bin", "/sub/empty"})
        EXPECT_EQ(ScratchDir::modeOf(dir.at("tree") + name) & ~mask, ScratchDir::modeOf(at + name)) << name;
    }
    ScratchDir dir{"zorE2eTree"};
  };

  unsigned currentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
  }

  std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }

  // A download folder the viewer's account owns.
  struct FetchDir {
    FetchDir() { e2e::giveToNobody(dir.path()); }
    std::string option() const { return "FetchDir=" + dir.path(); }
    ScratchDir dir{"zorE2eFetch"};
  };

  std::vector<std::string> pushing(const std::string& folder, std::vector<std::string> more = {}) {
    std::vector<std::string> options = {"--version", "4.1", "--extensions", "FileTransfer", "--share-folder", folder};
    options.insert(options.end(), more.begin(), more.end());
    return options;
  }

  // The last row of the chooser's list, white down its right-hand side
  // from the top; 0 before the chooser is drawn (its margin grey).
  int listEnd(const zortest::Image& chooser) {
    int x = chooser.width() - 10, y = 6;
    auto grey = [&](int column, int row, int level) {
      const zortest::Rgba& p = chooser.at(column, row);
      return p.r == level && p.g == level && p.b == level;
    };
    if (x < 0 || chooser.height() <= y || !grey(x, 1, 216) || !grey(1, chooser.height() - 2, 216) ||
        !grey(x, y, 255))
      return 0;
    while (y + 1 < chooser.height() && grey(x, y + 1, 255)) y++;
    return y;
  }

  // The text of the pop-up shown now, or "".
  std::string popUpText(zortest::MuiClient& channel) {
    if (channel.command("dialogs").find(" notification\n") == std::string::npos) return "";
    return channel.command("state notification.frame.vertLayout.layout.textFrame.text");
  }

  // The text of the first pop-up the session shows, or "" when none comes.
  std::string firstPopUp(e2e::Session& run) {
    std::unique_ptr<zortest::MuiClient> channel = e2e::channelTo(run.viewer.process);
    if (!channel || !channel->connected()) return "";
    std::string shown;
    e2e::pollUntil([&] {
      shown = popUpText(*channel);
      return !shown.empty();
    });
    return shown;
  }

}

TEST(FileTransferE2e, APushedTreeLandsInFetchDirBesideALinkOfItsNameAndThePopUpSaysSo) {
  Tree tree;
  ScratchDir outside{"zorE2eOutside"};
  FetchDir fetch;
  // The tree's name in FetchDir is taken by a link out of it.
  ASSERT_EQ(0, symlink(outside.path().c_str(), fetch.dir.at("tree").c_str()));
  e2e::giveToNobody(fetch.dir.path()); // the link too
  e2e::Session run(pushing(tree.dir.at("tree")), {"_EnableTest=1", fetch.option()});
  ASSERT_NE(None, run.desktop);
  std::string shown = firstPopUp(run);
  EXPECT_NE(std::string::npos, shown.find("File transfer complete.")) << shown << run.server.record();

  tree.expectCopyAt(fetch.dir.at("tree (1)"), currentUmask());
  EXPECT_TRUE(namesIn(outside.path()).empty());

  // The window lists the download.
  ASSERT_TRUE(run.choose(XK_s));
  Window window = run.window(windowTitle);
  ASSERT_NE(None, window);
  zortest::savePng(run.screen.grab(window), e2e::buildPath("tests/e2e/file-transfer.png"));

  // Closed by the user, the program ends well: under the sanitizers, with
  // nothing leaked by the download and its icons.
  std::unique_ptr<zortest::MuiClient> channel = e2e::channelTo(run.viewer.process);
  ASSERT_TRUE(channel && channel->connected());
  EXPECT_EQ("1\n", channel->command("menu cmisc_closeconn_f8menu"));
  std::string rest;
  EXPECT_EQ(0, run.viewer.process.finish(&rest)) << rest;
}

// FetchDir on a file system of 4 MiB: a file of 6 MiB would take the last
// of it, so it is never written and the session goes on.
TEST(FileTransferE2e, AShareTheDiskCannotSpareStopsAndThePopUpSaysSo) {
  zortest::SmallDisk disk(4 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  e2e::giveToNobody(disk.path());
  ScratchDir source{"zorE2eBig"};
  mkdir(source.at("big").c_str(), 0755);
  source.write("big/data.bin", std::string(6 << 20, 'd'));
  e2e::Session run(pushing(source.at("big")), {"_EnableTest=1", "FetchDir=" + disk.path()});
  ASSERT_NE(None, run.desktop);
  std::string shown = firstPopUp(run);
  EXPECT_NE(std::string::npos, shown.find("File transfer failed.")) << shown << run.server.record();
  // Nothing stays: not even the folder made before the file was refused.
  EXPECT_TRUE(namesIn(disk.path()).empty());

  ASSERT_TRUE(run.choose(XK_s));
  Window window = run.window(windowTitle);
  ASSERT_NE(None, window);
  zortest::savePng(run.screen.grab(window), e2e::buildPath("tests/e2e/file-transfer-disk-reserve.png"));
  run.screen.focus(run.desktop);
  run.tap(XK_z);
  EXPECT_TRUE(run.recorded("KeyEvent down=0 key=0x7a"));
}

// FetchDir on a ramfs, which reports no sizes, and two files whose names of
// 255 bytes are alike in their first 250, received side by side: both
// arrive whole.
TEST(FileTransferE2e, TwoLongNamesAlikeArriveWholeOnADiskThatReportsNoSizes) {
  zortest::SmallDisk disk{zortest::SmallDisk::NoSizes{}};
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  e2e::giveToNobody(disk.path());
  ScratchDir source{"zorE2eLong"};
  std::string stem(250, 'n');
  mkdir(source.at("long").c_str(), 0755);
  source.write("long/" + stem + "first", std::string(300000, '1'));
  source.write("long/" + stem + "other", std::string(300000, '2'));
  e2e::Session run(pushing(source.at("long")), {"_EnableTest=1", "FetchDir=" + disk.path()});
  ASSERT_NE(None, run.desktop);
  std::string shown = firstPopUp(run);
  EXPECT_NE(std::string::npos, shown.find("File transfer complete.")) << shown << run.server.record();
  for (const char* name : {"first", "other"})
    EXPECT_EQ(ScratchDir::read(source.at("long/" + stem + name)), ScratchDir::read(disk.at("long/" + stem + name)))
      << name;
  EXPECT_EQ(2u, namesIn(disk.at("long")).size());
}

TEST(FileTransferE2e, AFolderSentThroughTheMenuAndTheChooserReachesTheServer) {
  Tree tree;
  e2e::giveToNobody(tree.dir.path());
  ScratchDir received{"zorE2eReceived"};
  e2e::Session run({"--version", "4.1", "--extensions", "FileTransfer", "--fetch-folder", received.path()}, {});
  ASSERT_TRUE(run.ready());
  ASSERT_TRUE(run.sendFiles(tree.dir.at("tree")));

  // The server sets each file's mode as it closes it.
  ASSERT_TRUE(e2e::pollUntil([&] {
    return ScratchDir::modeOf(received.at("tree/sub/data.bin")) == 0755 &&
           ScratchDir::modeOf(received.at("tree/notes.txt")) == 0640;
  })) << run.server.record().size();
  tree.expectCopyAt(received.at("tree"), 0);
}

// "Send files..." starts in the home folder the program keeps its own files
// in: a name typed after the folder it shows is a file there.
TEST(FileTransferE2e, SendFilesStartsInTheHomeFolder) {
  ScratchDir received{"zorE2eReceived"};
  e2e::Session run({"--version", "4.1", "--extensions", "FileTransfer", "--fetch-folder", received.path()}, {});
  run.viewer.home.write("hello.txt", "hello\n");
  ASSERT_TRUE(run.ready());
  Window chooser = run.openSendFiles();
  ASSERT_NE(None, chooser);
  run.screen.focus(chooser);
  run.screen.type("hello.txt");
  run.tap(XK_Return);
  ASSERT_TRUE(run.gone("Zor Viewer - Send files"));
  EXPECT_TRUE(e2e::pollUntil([&] {
    return access(received.at("hello.txt").c_str(), F_OK) == 0 && ScratchDir::read(received.at("hello.txt")) == "hello\n";
  }));
}

// A home folder that may not be read: the chooser says why on its message
// line, between the list and the path field, rather than show an empty
// list.
TEST(FileTransferE2e, SendFilesInAHomeThatCannotBeListedSaysSo) {
  e2e::Session run({"--version", "4.1", "--extensions", "FileTransfer"}, {});
  ASSERT_TRUE(run.ready());
  // Searched, not read: the program still reaches its own files.
  struct Unreadable {
    explicit Unreadable(const std::string& dir) : dir(dir) { chmod(dir.c_str(), 0300); }
    ~Unreadable() { chmod(dir.c_str(), 0700); }
    std::string dir;
  } home(run.viewer.home.path());
  Window chooser = run.openSendFiles();
  ASSERT_NE(None, chooser);
  zortest::Image shot;
  bool drawn = e2e::pollUntil([&] { return listEnd(shot = run.screen.grab(chooser)) > 0; });
  zortest::savePng(shot, e2e::buildPath("tests/e2e/send-files-cannot-list.png"));
  ASSERT_TRUE(drawn);
  // Down the right-hand side: the list's white, the message line, the
  // path field's white. Text is dark; the bevels beside are not.
  int x = shot.width() - 10, y = listEnd(shot) + 1;
  auto white = [&](int row) { return shot.at(x, row).r == 255 && shot.at(x, row).g == 255; };
  while (y < shot.height() && !white(y)) y++;
  ASSERT_LT(y, shot.height()) << "no path field";
  int dark = 0;
  for (int row = listEnd(shot) + 4; row < y - 4; row++)
    for (int column = 0; column < shot.width(); column++)
      dark += shot.at(column, row).r < 80;
  EXPECT_GT(dark, 100) << "no text between the list and the path field";
}

TEST(FileTransferE2e, AShareNamedDotDotEndsTheSessionAndCreatesNothing) {
  Tree tree;
  ScratchDir parent{"zorE2eFetchParent"};
  mkdir(parent.at("in").c_str(), 0700);
  e2e::giveToNobody(parent.path());
  e2e::ServerProcess server(pushing(tree.dir.at("tree"), {"--share-name", "../x"}));
  e2e::Viewer viewer(e2e::display(), {"Log=*:stderr:30", "FetchDir=" + parent.at("in"), server.address()});
  std::string log;
  EXPECT_EQ(0, viewer.process.finish(&log));
  EXPECT_NE(std::string::npos, log.find("Filename cannot be . or ..")) << log;
  EXPECT_EQ(std::vector<std::string>{"in"}, namesIn(parent.path()));
  EXPECT_TRUE(namesIn(parent.at("in")).empty());
}

TEST(FileTransferE2e, ClosingMidDownloadAsksFirstNoKeepsTheSessionYesEndsIt) {
  Tree tree;
  FetchDir fetch;
  // Each file stops after its first 1000 bytes: the download stays running.
  e2e::Session run(pushing(tree.dir.at("tree"), {"--share-stall", "1000"}), {fetch.option()});
  ASSERT_TRUE(run.ready());
  // A file takes its own name only when complete.
  ASSERT_TRUE(e2e::pollUntil([&] { return ScratchDir::modeOf(fetch.dir.at("tree/sub/data.bin.part")) >= 0; }));
  EXPECT_EQ(-1, ScratchDir::modeOf(fetch.dir.at("tree/sub/data.bin")));

  // "&Close Zor Viewer" asks; No, the default, keeps the session.
  ASSERT_TRUE(run.choose(XK_c));
  Window question = run.window("Zor Viewer");
  ASSERT_NE(None, question);
  zortest::savePng(run.screen.grab(question), e2e::buildPath("tests/e2e/file-transfer-busy.png"));
  run.screen.focus(question);
  run.tap(XK_Return);
  ASSERT_TRUE(run.gone("Zor Viewer"));
  ASSERT_TRUE(run.ready());
  run.tap(XK_z);
  ASSERT_TRUE(run.recorded("KeyEvent down=0 key=0x7a"));
  EXPECT_EQ(0u, e2e::count(run.server.record(), "Disconnected"));

  // Yes ends it without a second question.
  ASSERT_TRUE(run.choose(XK_c));
  question = run.window("Zor Viewer");
  ASSERT_NE(None, question);
  run.screen.focus(question);
  run.tap(XK_Up);
  run.tap(XK_Return);
  std::string log;
  EXPECT_EQ(0, run.viewer.process.finish(&log)) << log;
  EXPECT_EQ(1u, e2e::count(run.server.record(), "Disconnected"));
}

// -- the downloads window's status lines, the fetch-folder chooser

namespace {

  // The height of the window's top list row, selected and so blue left of
  // its icon down to its grey last line, and how far down it the white of
  // its text reaches between the icon and the buttons; 0 text before it is
  // drawn.
  std::pair<int, int> topRowAndItsText(const zortest::Image& shot) {
    auto blue = [&](int x, int y) { return shot.at(x, y).b > 150 && shot.at(x, y).r < 100; };
    int y = 3, text = 0;
    for (; y < shot.height() && blue(4, y); y++)
      for (int x = 70; x < shot.width() - 60; x++)
        if (shot.at(x, y).r > 200 && shot.at(x, y).g > 200) text = y - 3;
    return {y - 3 + 1, text};
  }

}

// The refusal at the window's own width in its longest language, Spanish:
// it is drawn on as many lines as it takes rather than cut after one.
TEST(FileTransferE2e, TheWholeRefusalIsReadInTheDownloadsWindow) {
  zortest::SmallDisk disk(4 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  mkdir(disk.at("Archivos recibidos").c_str(), 0755);
  e2e::giveToNobody(disk.path());
  ScratchDir source{"zorE2eBig"};
  mkdir(source.at("big").c_str(), 0755);
  source.write("big/data.bin", std::string(6 << 20, 'd'));
  e2e::Session run(pushing(source.at("big")),
                   {"_EnableTest=1", "Locale=es_ES", "FetchDir=" + disk.at("Archivos recibidos")});
  ASSERT_NE(None, run.desktop);
  ASSERT_NE("", firstPopUp(run));
  // A download shows the window by itself.
  Window window = run.window("Zor Viewer - Transferencia de archivos");
  ASSERT_NE(None, window);
  zortest::Image shot;
  e2e::pollUntil([&] { return topRowAndItsText(shot = run.screen.grab(window)).second > 0; });
  zortest::savePng(shot, e2e::buildPath("tests/e2e/file-transfer-refusal-es.png"));
  EXPECT_EQ(550, shot.width());
  // A row of one status line, from 27 down, is 64 pixels high: this one
  // holds three lines of 15 at least, and text down into the last.
  std::pair<int, int> row = topRowAndItsText(shot);
  int lines = (row.first - 64) / 15 + 1;
  EXPECT_GE(lines, 3);
  EXPECT_GT(row.second, 27 + (lines - 1) * 15);
}

// A FetchDir near the longest path, in a folder the viewer may not write:
// the refusal gives up part of the path, never its reason.
TEST(FileTransferE2e, AFolderRefusalOnALongPathKeepsItsReason) {
  Tree tree;
  ScratchDir root{"zorE2eLongPath"};
  std::string folder = root.path();
  while (folder.size() < 3700) {
    folder += "/" + std::string(250, 'd');
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755)) << folder.size();
  }
  e2e::Session run(pushing(tree.dir.at("tree")), {"_EnableTest=1", "FetchDir=" + folder + "/new"});
  ASSERT_NE(None, run.desktop);
  std::string shown = firstPopUp(run);
  EXPECT_NE(std::string::npos, shown.find("File transfer failed.")) << shown;
  Window window = run.window(windowTitle);
  ASSERT_NE(None, window);
  zortest::Image shot;
  e2e::pollUntil([&] { return topRowAndItsText(shot = run.screen.grab(window)).second > 0; });
  zortest::savePng(shot, e2e::buildPath("tests/e2e/file-transfer-long-path.png"));
  // "mkDir(" and the path's two ends around "...", then the reason: more
  // than the one line a refusal cut at its start would need.
  std::pair<int, int> row = topRowAndItsText(shot);
  EXPECT_GE((row.first - 64) / 15 + 1, 3);
}

// Two viewers, each its own process, fetch the same file into one FetchDir
// at once: the second to finish finds the name taken and takes the next.
TEST(FileTransferE2e, TwoViewersFetchingOneFileIntoOneFolderKeepBothCopies) {
  ScratchDir source{"zorE2eTwice"};
  std::string data;
  for (int i = 0; i < (2 << 20); i++) data += static_cast<char>(i * 13 % 253);
  source.write("big", data);
  FetchDir fetch;
  std::vector<std::string> server = pushing(source.at("big"), {"--throttle", "4000"});
  e2e::Session first(server, {"_EnableTest=1", fetch.option()}, true, false);
  e2e::Session second(server, {"_EnableTest=1", fetch.option()}, true, false);
  ASSERT_TRUE(first.findDesktop());
  ASSERT_TRUE(second.findDesktop());
  // Both in flight together, each under a temporary name of its own.
  ASSERT_TRUE(e2e::pollUntil([&] {
    struct stat st;
    return stat(fetch.dir.at("big.part").c_str(), &st) == 0 && stat(fetch.dir.at("big.1.part").c_str(), &st) == 0;
  })) << ::testing::PrintToString(namesIn(fetch.dir.path()));
  std::vector<std::string> names;
  EXPECT_TRUE(e2e::pollUntil([&] {
    names = namesIn(fetch.dir.path());
    std::sort(names.begin(), names.end());
    return names == std::vector<std::string>{"big", "big (1)"};
  })) << ::testing::PrintToString(names);
  EXPECT_EQ(data, ScratchDir::read(fetch.dir.at("big")));
  EXPECT_EQ(data, ScratchDir::read(fetch.dir.at("big (1)")));
}

// A server that goes quiet half-way through a file: the row's status line
// keeps changing after the last byte (the speed falls, the time left turns
// unknown) rather than show the last speed for as long as nothing comes.
TEST(FileTransferE2e, AStalledDownloadsStatusMovesOnAfterTheLastByte) {
  ScratchDir source{"zorE2eHalf"};
  source.write("half.bin", std::string(4 << 20, 'h'));
  FetchDir fetch;
  const off_t served = 2 << 20;
  e2e::Session run(pushing(source.at("half.bin"), {"--share-stall", std::to_string(served), "--throttle", "8000"}),
                   {fetch.option()});
  ASSERT_NE(None, run.desktop);
  Window window = run.window(windowTitle);
  ASSERT_NE(None, window);
  struct stat st;
  ASSERT_TRUE(e2e::pollUntil([&] {
    return stat(fetch.dir.at("half.bin.part").c_str(), &st) == 0 && st.st_size == served;
  }));
  // The status line of the running row, below its bar.
  auto statusLine = [&] {
    zortest::Image shot = run.screen.grab(window);
    std::vector<uint8_t> pixels;
    for (int y = 45; y < 63; y++)
      for (int x = 67; x < shot.width() - 70; x++) pixels.push_back(shot.at(x, y).r);
    return pixels;
  };
  std::vector<uint8_t> seen = statusLine();
  for (int change = 1; change <= 2; change++) {
    std::vector<uint8_t> now;
    ASSERT_TRUE(e2e::pollUntil([&] { return (now = statusLine()) != seen; })) << "change " << change;
    seen = now;
  }
  zortest::savePng(run.screen.grab(window), e2e::buildPath("tests/e2e/file-transfer-stalled.png"));
}

namespace {

  const char* const folderChooserTitle = "Choose folder";

  // "Fetch files to" -> "Other..." in the window, by the keyboard on the
  // list in its bottom right-hand corner; the chooser, None when it did not
  // come.
  Window openFetchFolderChooser(e2e::Session& run) {
    if (!run.choose(XK_s)) return None;
    Window transfers = run.window(windowTitle);
    if (transfers == None) return None;
    zortest::Image shot = run.screen.grab(transfers);
    run.screen.focus(transfers);
    run.screen.moveTo(transfers, shot.width() - 120, shot.height() - 15);
    run.screen.button(1, true);
    run.screen.button(1, false);
    run.tap(XK_Down);
    return run.window(folderChooserTitle);
  }

  std::string storedPreferences(e2e::Session& run) {
    return ScratchDir::read(run.viewer.home.at(".zor/config.d/zorviewer"));
  }

  // Ok in the chooser on the name of a file typed after its folder: the
  // error box, titled as the window it belongs to, comes instead and is
  // closed; whether it did. Its picture is saved to shot when given.
  bool refusesTheFile(e2e::Session& run, Window chooser, const std::string& name, const std::string& shot = "") {
    run.screen.focus(chooser);
    run.screen.type(name);
    std::vector<Window> before = run.screen.mappedTopLevels();
    run.tap(XK_Return);
    if (!run.gone(folderChooserTitle)) return false;
    Window refusal = run.newWindow(before);
    if (refusal == None) return false;
    if (!shot.empty()) zortest::savePng(run.screen.grab(refusal), e2e::buildPath(shot));
    run.screen.focus(refusal);
    run.tap(XK_Return);
    return e2e::pollUntil([&] {
      std::vector<Window> now = run.screen.mappedTopLevels();
      return std::find(now.begin(), now.end(), refusal) == now.end();
    });
  }

}

// A new account has no Desktop, the default FetchDir: the chooser opens in
// the home folder, listed, with no complaint; Ok on a file says why it is
// not taken, Ok on the home folder takes it.
TEST(FileTransferE2e, TheFetchFolderChooserStartsInTheNearestFolderThatExists) {
  e2e::Session run({"--version", "4.1", "--extensions", "FileTransfer"}, {});
  run.viewer.home.write("notes.txt", "notes\n");
  e2e::giveToNobody(run.viewer.home.path());
  ASSERT_TRUE(run.ready());
  Window chooser = openFetchFolderChooser(run);
  ASSERT_NE(None, chooser);
  zortest::Image shot;
  bool drawn = e2e::pollUntil([&] { return listEnd(shot = run.screen.grab(chooser)) > 0; });
  zortest::savePng(shot, e2e::buildPath("tests/e2e/fetch-folder-chooser.png"));
  ASSERT_TRUE(drawn);
  // Dark text: "../" at the list's top left, nothing on the message line
  // between the list and the path field.
  auto darkIn = [&](int left, int top, int right, int bottom) {
    int dark = 0;
    for (int y = top; y < bottom; y++)
      for (int x = left; x < right; x++) dark += shot.at(x, y).r < 80;
    return dark;
  };
  EXPECT_GT(darkIn(4, 4, 40, 20), 10) << "no ../ row";
  EXPECT_EQ(0, darkIn(0, listEnd(shot) + 4, shot.width(), listEnd(shot) + 14)) << "a message";

  ASSERT_TRUE(refusesTheFile(run, chooser, "notes.txt", "tests/e2e/fetch-folder-refused.png"));
  EXPECT_EQ(std::string::npos, storedPreferences(run).find("FetchDir=")) << storedPreferences(run);

  chooser = openFetchFolderChooser(run);
  ASSERT_NE(None, chooser);
  run.screen.focus(chooser);
  run.tap(XK_Return);
  ASSERT_TRUE(run.gone(folderChooserTitle));
  EXPECT_TRUE(e2e::pollUntil([&] {
    return storedPreferences(run).find("FetchDir=" + run.viewer.home.path() + "\n") != std::string::npos;
  })) << storedPreferences(run);
}

// With FetchDir "?" each pushed share asks for its folder: a file given for
// it is refused with the reason and the share is asked for again, then it
// lands in the folder given next.
TEST(FileTransferE2e, AFolderRefusedForAPushedShareIsAskedForAgain) {
  Tree tree;
  e2e::Session run(pushing(tree.dir.at("tree")), {"_EnableTest=1", "FetchDir=?"});
  run.viewer.home.write("notes.txt", "mine\n");
  e2e::giveToNobody(run.viewer.home.path());
  ASSERT_NE(None, run.desktop);
  Window chooser = run.window(folderChooserTitle);
  ASSERT_NE(None, chooser);
  ASSERT_TRUE(refusesTheFile(run, chooser, "notes.txt"));
  chooser = run.window(folderChooserTitle);
  ASSERT_NE(None, chooser);
  run.screen.focus(chooser);
  run.tap(XK_Return);
  ASSERT_TRUE(run.gone(folderChooserTitle));
  std::string shown = firstPopUp(run);
  EXPECT_NE(std::string::npos, shown.find("File transfer complete.")) << shown;
  tree.expectCopyAt(run.viewer.home.at("tree"), currentUmask());
  EXPECT_EQ("mine\n", ScratchDir::read(run.viewer.home.at("notes.txt")));
}
