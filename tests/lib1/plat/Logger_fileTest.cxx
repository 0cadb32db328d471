#include "lib1/plat/Configuration.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/Logger_file.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sched.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

  using zortest::ScratchDir;

  std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  // Sets global parameters for one test and puts their built-in values back.
  struct Params {
    void set(const char* name, const char* value) {
      ASSERT_TRUE(plat::Configuration::global()->set(name, value, plat::PreferencePriority)) << name;
      names.push_back(name);
    }
    ~Params() {
      for (const std::string& n : names)
        plat::Configuration::global()->get(n.c_str())->unset(plat::PreferencePriority);
    }
    std::vector<std::string> names;
  };

  // A destination of its own beside the "file" one, writing to a file,
  // where the file destination's problems are told.
  struct OtherDestination {
    explicit OtherDestination(const ScratchDir& dir)
      : path(dir.at("other.log")), stream(fopen(path.c_str(), "w")),
        logger("lfother", "prog", stream) {}
    ~OtherDestination() { fclose(stream); }
    std::vector<std::string> lines() {
      fflush(stream);
      return linesOf(path);
    }
    std::string path;
    FILE* stream;
    plat::Logger_file logger;
  };

  // Whether text begins with the shape, where 'd' stands for any digit.
  bool hasShape(const std::string& text, const char* shape) {
    size_t n = strlen(shape);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; i++)
      if (shape[i] == 'd' ? !isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i]) return false;
    return true;
  }

  // What follows the header of a full line ("<priority> <UTC time>Z <host>
  // prog[<pid>]: "), or "<bad header>".
  std::string afterFullHeader(const std::string& line, int priority) {
    std::string start = "<" + std::to_string(priority) + "> ";
    if (line.compare(0, start.size(), start) != 0) return "<bad header>";
    std::string rest = line.substr(start.size());
    if (!hasShape(rest, "dddd-dd-ddTdd:dd:dd.dddZ ")) return "<bad header>";
    size_t hostEnd = rest.find(' ', 25);
    if (hostEnd == std::string::npos) return "<bad header>";
    std::string program = " prog[" + std::to_string(getpid()) + "]: ";
    if (rest.compare(hostEnd, program.size(), program) != 0) return "<bad header>";
    return rest.substr(hostEnd + program.size());
  }

}

TEST(Logger_file, FullLineFormatPrioritiesAndPrivateFile) {
  ScratchDir dir;
  std::string path = dir.at("sub/deeper/t.log");
  plat::Logger_file logger("lftest", "prog", nullptr);
  logger.setPath(path.c_str());
  plat::LogWriter w("LfFull");
  w.setLogger(&logger, 110);
  w.error("hello %d", 5);
  w.info("status");
  w.debug("detail");
  w.verbose("more");
  struct Case { int level; int priority; };
  const Case cases[] = {{1, 12}, {5, 12}, {6, 13}, {10, 13}, {11, 14}, {30, 14}, {31, 15}};
  for (const Case& c : cases) logger.write(c.level, "LfFull", std::to_string(c.level).c_str());

  std::vector<std::string> lines = linesOf(path);
  ASSERT_EQ(4u + sizeof(cases) / sizeof(cases[0]), lines.size());
  EXPECT_EQ("LfFull: hello 5", afterFullHeader(lines[0], 11)) << lines[0];
  EXPECT_EQ("LfFull: status", afterFullHeader(lines[1], 14)) << lines[1];
  EXPECT_EQ("LfFull: detail", afterFullHeader(lines[2], 15)) << lines[2];
  EXPECT_EQ("LfFull: more", afterFullHeader(lines[3], 15)) << lines[3];
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
    EXPECT_EQ("LfFull: " + std::to_string(cases[i].level), afterFullHeader(lines[4 + i], cases[i].priority))
      << lines[4 + i];
  EXPECT_EQ(0600, ScratchDir::modeOf(path));
  EXPECT_EQ(0700, ScratchDir::modeOf(dir.at("sub")));
  EXPECT_EQ(0700, ScratchDir::modeOf(dir.at("sub/deeper")));
}

TEST(Logger_file, CompactLineHasLocalTimeNameAndText) {
  ScratchDir dir;
  Params params;
  params.set("CompactLog", "1");
  plat::Logger_file logger("lfcompact", "prog", nullptr);
  logger.setPath(dir.at("c.log").c_str());
  logger.write(30, "LfCompact", "short and sweet");
  std::vector<std::string> lines = linesOf(dir.at("c.log"));
  ASSERT_EQ(1u, lines.size());
  EXPECT_TRUE(hasShape(lines[0], "dd:dd:dd.ddd ")) << lines[0];
  EXPECT_EQ("LfCompact: short and sweet", lines[0].substr(13));
}

TEST(Logger_file, ReopeningMovesTheOldFileAsideAndStartsWithTheBanner) {
  ScratchDir dir;
  std::string path = dir.at("t.log");
  dir.write("t.log", "previous run\n", 0644);
  dir.write("t.log.bak", "older run\n", 0644);
  std::string banner = "Banner line one of a long banner text that must be wrapped because it runs "
                       "past the seventy-nine columns of a terminal";
  plat::Logger_file::setBanner(banner.c_str());

  plat::Logger_file logger("lfbanner", "prog", nullptr);
  logger.setPath(path.c_str());
  logger.write(0, "LfBanner", "first");
  logger.write(0, "LfBanner", "second");
  EXPECT_EQ("previous run\n", ScratchDir::read(path + ".bak"));
  std::vector<std::string> lines = linesOf(path);
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ(0u, banner.find(lines[0] + " " + lines[1]));
  EXPECT_LE(lines[0].size(), 79u);
  EXPECT_NE(std::string::npos, lines[2].find("LfBanner: first"));
  EXPECT_NE(std::string::npos, lines[3].find("LfBanner: second"));
  EXPECT_EQ(0600, ScratchDir::modeOf(path));

  // Another path and back: the file is started afresh, keeping one old copy.
  logger.setPath(dir.at("other.log").c_str());
  logger.setPath(path.c_str());
  logger.write(0, "LfBanner", "third");
  EXPECT_NE(std::string::npos, ScratchDir::read(path + ".bak").find("LfBanner: second"));
  lines = linesOf(path);
  ASSERT_EQ(3u, lines.size());
  EXPECT_NE(std::string::npos, lines[2].find("LfBanner: third"));

  // A given stream gets the banner before its first line as well.
  FILE* stream = tmpfile();
  {
    plat::Logger_file given("lfstream", "prog", stream);
    given.write(0, "LfStream", "to the stream");
  }
  rewind(stream);
  char first[128] = "";
  ASSERT_TRUE(fgets(first, sizeof(first), stream));
  EXPECT_EQ(0u, banner.find(std::string(first, strlen(first) - 1)));
  fclose(stream);
  plat::Logger_file::setBanner(nullptr);
}

TEST(Logger_file, UnusablePathsDropMessages) {
  ScratchDir dir;
  dir.write("plain", "not a directory\n");
  ASSERT_EQ(0, mkdir(dir.at("taken.log").c_str(), 0755));
  plat::Logger_file logger("lfbad", "prog", nullptr);
  EXPECT_FALSE(logger.openFile()) << "no path";
  const std::string paths[] = {"", dir.at("plain/sub/t.log"), dir.at("taken.log")};
  for (const std::string& p : paths) {
    logger.setPath(p.c_str());
    logger.write(0, "LfBad", "lost");
    EXPECT_FALSE(logger.openFile()) << p;
  }
  EXPECT_EQ("not a directory\n", ScratchDir::read(dir.at("plain")));
  EXPECT_EQ(0755, ScratchDir::modeOf(dir.at("taken.log"))) << "a directory is not moved aside";
  EXPECT_EQ(-1, ScratchDir::modeOf(dir.at("taken.log.bak")));
}

TEST(Logger_file, CheckReplacedFollowsARotatedFile) {
  ScratchDir dir;
  std::string path = dir.at("r.log");
  plat::Logger_file logger("lfrotate", "prog", nullptr);
  logger.setPath(path.c_str());
  logger.write(0, "LfRotate", "before");
  logger.checkReplaced();
  logger.write(0, "LfRotate", "same file");
  EXPECT_EQ(2u, linesOf(path).size());

  ASSERT_EQ(0, rename(path.c_str(), dir.at("r.log.1").c_str()));
  logger.checkReplaced();
  logger.write(0, "LfRotate", "after");
  EXPECT_EQ(2u, linesOf(dir.at("r.log.1")).size());
  std::vector<std::string> lines = linesOf(path);
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("LfRotate: after"));
}

TEST(Logger_file, LinesFromSeveralThreadsStayWhole) {
  ScratchDir dir;
  std::string path = dir.at("mt.log");
  plat::Logger_file logger("lfthreads", "prog", nullptr);
  logger.setPath(path.c_str());
  plat::LogWriter w("LfThreads");
  w.setLogger(&logger, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++)
    threads.emplace_back([&w, t] {
      for (int i = 0; i < 200; i++) w.error("thread %d line %d %s", t, i, std::string(100, 'x').c_str());
    });
  for (std::thread& t : threads) t.join();
  std::vector<std::string> lines = linesOf(path);
  ASSERT_EQ(800u, lines.size());
  std::vector<int> next(4, 0);
  for (const std::string& l : lines) {
    std::string rest = afterFullHeader(l, 11);
    int t = -1, i = -1;
    ASSERT_EQ(2, sscanf(rest.c_str(), "LfThreads: thread %d line %d", &t, &i)) << l;
    ASSERT_TRUE(t >= 0 && t < 4) << l;
    ASSERT_EQ(next[t]++, i) << l;
    ASSERT_EQ(rest.size() - 100, rest.find(std::string(100, 'x'))) << l;
  }
}

TEST(Logger_file, DuplicatedStandardErrorGoesToTheLogFile) {
  ScratchDir dir;
  std::string path = dir.at("dup.log");
  int saved = dup(2);
  plat::Logger_file::setDupStderr(true);
  {
    plat::Logger_file logger("lfdup", "prog", nullptr);
    logger.setPath(path.c_str());
    logger.write(0, "LfDup", "opened");
    fputs("raw standard error\n", stderr);
    fflush(stderr);
  }
  plat::Logger_file::setDupStderr(false);
  dup2(saved, 2);
  close(saved);
  std::vector<std::string> lines = linesOf(path);
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("raw standard error", lines[1]);
}

TEST(Logger_file, FileLoggingFollowsLogDirLogFileAndTheSwitch) {
  ScratchDir dir;
  Params params;
  setenv("ZOR_LOGTEST_DIR", dir.path().c_str(), 1);
  plat::Logger_file::initStderr("prog");
  plat::Logger_file::initFile("prog");
  plat::Logger_file::enableFileLog(false);
  plat::Logger_file* file = plat::Logger_file::fileDestination();
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(file, plat::Logger::find("FILE"));
  EXPECT_EQ(nullptr, file->getPath());

  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  plat::Logger::printNames(out);
  fclose(out);
  std::string names(text, size);
  free(text);
  EXPECT_LT(names.find("  file\n"), names.find("  stderr\n")) << names;

  params.set("LogFile", "a.log");
  params.set("LogDir", dir.path().c_str());
  EXPECT_EQ(nullptr, file->getPath()) << "nothing happens while file logging is off";
  plat::Logger_file::enableFileLog(true);

  struct Case { const char* logDir; std::string logFile; std::string path; };
  const Case cases[] = {
    {"$ZOR_LOGTEST_DIR", "a.log", dir.at("a.log")},
    {"${ZOR_LOGTEST_DIR}/", "a.log", dir.at("a.log")},
    {"/nowhere/at/all", dir.at("abs.log"), dir.at("abs.log")},
    {"", "b.log", "/b.log"},
  };
  for (const Case& c : cases) {
    params.set("LogDir", c.logDir);
    params.set("LogFile", c.logFile.c_str());
    EXPECT_EQ(c.path, file->getPath()) << c.logDir << " + " << c.logFile;
  }

  params.set("LogDir", dir.path().c_str());
  params.set("LogFile", "app.log");
  plat::LogWriter w("LfSwitch");
  params.set("Log", "LfSwitch:file:30");
  w.info("into the file");
  plat::Logger_file::enableFileLog(false);
  w.info("dropped while off");
  EXPECT_EQ(nullptr, file->getPath());
  std::vector<std::string> lines = linesOf(dir.at("app.log"));
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ("LfSwitch: into the file", afterFullHeader(lines[0], 14)) << lines[0];

  plat::Logger_file::enableFileLog(false);
  unsetenv("ZOR_LOGTEST_DIR");
}

// A value naming a variable that is not set neither stops the switch nor a
// change: it is logged and the built-in value stands in for it alone.
TEST(Logger_file, AnUnsetVariableFallsBackToTheBuiltInValue) {
  ScratchDir dir;
  Params params;
  plat::Logger_file::initFile("prog");
  plat::Logger_file::enableFileLog(false);
  plat::Logger_file* file = plat::Logger_file::fileDestination();
  plat::ConfigParameter* logDir = plat::Configuration::global()->get("LogDir");
  plat::ConfigParameter* logFile = plat::Configuration::global()->get("LogFile");
  logDir->setParam(dir.path().c_str(), plat::DefaultPriority);
  logFile->setParam("prog.log", plat::DefaultPriority);
  zortest::LogCapture log("Logger_file");

  params.set("LogDir", "$ZOR_LOGTEST_UNSET/x");
  params.set("LogFile", "mine.log");
  plat::Logger_file::enableFileLog(true);
  EXPECT_EQ(dir.at("mine.log"), file->getPath());
  EXPECT_EQ(1, log.count("LogDir \"$ZOR_LOGTEST_UNSET/x\" not used: unknown environment variable: ZOR_LOGTEST_UNSET"));

  // Set again, as each Ok of the options dialog does, a problem already
  // told is not told again.
  for (const char* name : {"mine.log", "other.log", "mine.log"}) params.set("LogFile", name);
  EXPECT_EQ(1, log.count("LogDir \"$ZOR_LOGTEST_UNSET/x\" not used"));

  params.set("LogDir", dir.path().c_str());
  params.set("LogFile", "${ZOR_LOGTEST_UNSET}.log");
  EXPECT_EQ(dir.at("prog.log"), file->getPath());
  EXPECT_EQ(1, log.count("LogFile \"${ZOR_LOGTEST_UNSET}.log\" not used"));

  logDir->setParam("$ZOR_LOGTEST_UNSET", plat::DefaultPriority);
  params.set("LogFile", "z.log");
  params.set("LogDir", "$ZOR_LOGTEST_UNSET/y");
  EXPECT_EQ(nullptr, file->getPath()) << "no usable value: no log file";
  EXPECT_EQ(1, log.count("no log file: unknown environment variable: ZOR_LOGTEST_UNSET"));

  plat::Logger_file::enableFileLog(false);
  logDir->setParam("", plat::DefaultPriority);
  logFile->setParam("", plat::DefaultPriority);
}

// The lines of a log file that cannot be opened are lost; why is told once
// to the other destinations, and to whoever asks about that path.
TEST(Logger_file, ALogFileThatCannotBeOpenedTellsTheOtherDestinationsOnce) {
  ScratchDir dir;
  Params params;
  dir.write("plain", "not a directory\n");
  OtherDestination other(dir);
  plat::Logger_file::initFile("prog");
  plat::Logger_file* file = plat::Logger_file::fileDestination();
  params.set("LogDir", dir.at("plain/sub").c_str());
  params.set("LogFile", "x.log");
  plat::Logger_file::enableFileLog(true);
  std::string lost = dir.at("plain/sub/x.log");
  EXPECT_EQ("", plat::Logger_file::problemAt(lost.c_str())) << "not tried yet";

  for (int i = 0; i < 3; i++) file->write(0, "LfLost", "lost");
  const std::string why = "mkDir(" + dir.at("plain/sub") + "): Not a directory (20)";
  std::vector<std::string> lines = other.lines();
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ("Logger_file: Cannot write the log file " + lost + ": " + why, afterFullHeader(lines[0], 11));
  EXPECT_EQ(why, plat::Logger_file::problemAt(lost.c_str()));
  EXPECT_EQ("", plat::Logger_file::problemAt(other.path.c_str()));

  // A usable place opens, and nothing is wrong any more.
  params.set("LogDir", dir.path().c_str());
  file->write(0, "LfLost", "kept");
  EXPECT_EQ(1u, linesOf(dir.at("x.log")).size());
  EXPECT_EQ("", plat::Logger_file::problemAt(dir.at("x.log").c_str()));
  EXPECT_EQ(1u, other.lines().size());
  plat::Logger_file::enableFileLog(false);
}

// Lines that do not fit on a full disk are lost; why is told once, and
// logging goes on once there is room.
TEST(Logger_file, AFullDiskIsToldOnceAndLoggingGoesOn) {
  zortest::SmallDisk disk(256 << 10);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  ScratchDir dir;
  Params params;
  OtherDestination other(dir);
  plat::Logger_file::initFile("prog");
  plat::Logger_file* logger = plat::Logger_file::fileDestination();
  params.set("LogDir", disk.path().c_str());
  params.set("LogFile", "full.log");
  plat::Logger_file::enableFileLog(true);
  std::string path = disk.at("full.log");
  logger->write(0, "LfFull", "before");
  ASSERT_TRUE(disk.fill("filler"));

  const std::string line(200, 'x');
  for (int i = 0; i < 100; i++) logger->write(0, "LfFull", line.c_str());
  const std::string why = "write: No space left on device (28)";
  std::vector<std::string> told = other.lines();
  ASSERT_EQ(1u, told.size());
  EXPECT_EQ("Logger_file: Cannot write the log file " + path + ": " + why, afterFullHeader(told[0], 11));
  EXPECT_EQ(why, plat::Logger_file::problemAt(path.c_str()));

  ASSERT_EQ(0, unlink(disk.at("filler").c_str()));
  logger->write(0, "LfFull", "after");
  // Some lines fitted; none was cut.
  std::vector<std::string> lines = linesOf(path);
  ASSERT_LE(3u, lines.size());
  EXPECT_EQ("LfFull: before", afterFullHeader(lines.front(), 11));
  for (size_t i = 1; i + 1 < lines.size(); i++) EXPECT_EQ("LfFull: " + line, afterFullHeader(lines[i], 11)) << i;
  EXPECT_EQ("LfFull: after", afterFullHeader(lines.back(), 11));
  EXPECT_EQ("", plat::Logger_file::problemAt(path.c_str()));
  EXPECT_EQ(1u, other.lines().size());
  plat::Logger_file::enableFileLog(false);
}

// The log file is never opened through a link, as root too. A symbolic link
// stays where it is, whatever it points to (it may be the system's, as
// /dev/stderr is), and is not written: told as a link. Another name of a
// file moves aside as a file does, or stays when it cannot. What they name
// is left as it was. A device stays where it is and takes the lines.
TEST(Logger_file, NothingIsWrittenThroughALink) {
  ScratchDir dir;
  OtherDestination other(dir);
  dir.write("target", "not the log\n", 0644);
  ASSERT_EQ(0, mkdir(dir.at("folder").c_str(), 0700));
  ASSERT_EQ(0, mkfifo(dir.at("fifo").c_str(), 0600));
  const std::string looped = ": Too many levels of symbolic links (40)";
  struct Case {
    const char* name;
    std::string pointsTo;
    bool hard;
    bool bakIsFolder;
  } cases[] = {
    {"file.log", dir.at("target"), false, false},
    {"kept.log", dir.at("target"), false, true},
    {"dangling.log", dir.at("made"), false, false},
    {"folder.log", dir.at("folder"), false, false},
    {"fifo.log", dir.at("fifo"), false, false},
    {"null.log", "/dev/null", false, false},
    {"fd.log", "/proc/self/fd/2", false, false},
    {"hard.log", dir.at("target"), true, true},
    {"moved.log", dir.at("target"), true, false},
  };
  size_t toldBefore = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.at(c.name);
    ASSERT_EQ(0, c.hard ? link(c.pointsTo.c_str(), path.c_str()) : symlink(c.pointsTo.c_str(), path.c_str()));
    if (c.bakIsFolder) {
      ASSERT_EQ(0, mkdir((path + ".bak").c_str(), 0700));
    }
    {
      plat::Logger_file logger("lflink", "prog", nullptr);
      logger.setPath(path.c_str());
      logger.write(0, "LfLink", "line");
    }
    EXPECT_EQ("not the log\n", ScratchDir::read(dir.at("target")));
    EXPECT_EQ(-1, ScratchDir::modeOf(dir.at("made")));
    EXPECT_EQ((std::vector<std::string>{}), ScratchDir::namesIn(dir.at("folder")));
    struct stat st;
    ASSERT_EQ(0, lstat(dir.at("fifo").c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(0, lstat(path.c_str(), &st));
    std::vector<std::string> told = other.lines();
    if (!c.hard) {
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      char to[4096];
      ssize_t n = readlink(path.c_str(), to, sizeof(to));
      EXPECT_EQ(c.pointsTo, std::string(to, n > 0 ? n : 0));
      EXPECT_EQ(c.bakIsFolder ? 0700 : -1, ScratchDir::modeOf(path + ".bak"));
      ASSERT_EQ(toldBefore + 1, told.size());
      EXPECT_EQ("Logger_file: Cannot write the log file " + path + ": open(" + path + ")" + looped,
                afterFullHeader(told.back(), 11));
    } else if (c.bakIsFolder) {
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(2u, st.st_nlink);
      ASSERT_EQ(toldBefore + 1, told.size());
      EXPECT_EQ("Logger_file: Cannot write the log file " + path + ": fileRename(" + path + "," + path +
                  ".bak): Is a directory (21)",
                afterFullHeader(told.back(), 11));
    } else {
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(1u, st.st_nlink);
      EXPECT_EQ(1u, linesOf(path).size());
      struct stat target;
      ASSERT_EQ(0, stat(dir.at("target").c_str(), &target));
      ASSERT_EQ(0, lstat((path + ".bak").c_str(), &st));
      EXPECT_EQ(target.st_ino, st.st_ino);
      EXPECT_EQ(toldBefore, told.size());
    }
    toldBefore = told.size();
  }

  // A device node needs root, or may be refused even to root.
  std::string device = dir.at("device.log");
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return;
  plat::Logger_file logger("lfdevice", "prog", nullptr);
  logger.setPath(device.c_str());
  logger.write(0, "LfDevice", "line");
  struct stat st;
  ASSERT_EQ(0, lstat(device.c_str(), &st));
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(-1, ScratchDir::modeOf(device + ".bak"));
  EXPECT_EQ(toldBefore, other.lines().size());
}

namespace {

  // In a child with a mount namespace and a /dev of its own, holding only
  // the system's link "stderr" to /proc/self/fd/2: logs to "/dev/stderr"
  // with standard error a file, a pipe or a socket, as under cron, a
  // service manager or "2>file". What became of the link and of standard
  // error, or why the child could not act it out.
  std::string logToTheSystemsStandardError(const ScratchDir& dir, const std::string& kind) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("zorDev", "/dev", "tmpfs", MS_NOSUID, "mode=0755") != 0 ||
        symlink("/proc/self/fd/2", "/dev/stderr") != 0)
      return std::string("no namespace: ") + strerror(errno);
    int ends[2] = {-1, -1};
    std::string sinkFile = dir.at("stderr-" + kind);
    if (kind == "file") {
      dir.write("stderr-" + kind, "earlier\n", 0644);
      ends[0] = open(sinkFile.c_str(), O_RDONLY);
      ends[1] = open(sinkFile.c_str(), O_WRONLY | O_APPEND);
    } else if (kind == "pipe" ? pipe(ends) != 0 : socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
      return "no " + kind;
    }
    if (ends[0] < 0 || ends[1] < 0 || dup2(ends[1], 2) != 2) return "no standard error";
    close(ends[1]);
    std::string what;
    {
      OtherDestination other(dir);
      plat::Logger_file logger("lfdevstderr", "prog", nullptr);
      logger.setPath("/dev/stderr");
      logger.write(0, "LfDevStderr", "line");
      std::vector<std::string> told = other.lines();
      for (const std::string& name : ScratchDir::namesIn("/dev")) what += name + " ";
      char to[4096];
      ssize_t n = readlink("/dev/stderr", to, sizeof(to));
      what += "-> " + std::string(to, n > 0 ? n : 0) + "; told: ";
      what += told.empty() ? "nothing" : afterFullHeader(told.back(), 11);
    }
    // Every writer of standard error gone, what it holds.
    close(2);
    std::string sink = ScratchDir::readToEnd(ends[0]);
    what += "; standard error: " + std::string(sink.find("LfDevStderr") == std::string::npos ? "" : "the line");
    if (kind == "file") what += sink.compare(0, 8, "earlier\n") == 0 ? " after the earlier text" : " cut";
    return what;
  }

}

// As root the system's /dev/stderr is writable; as a log path it is a link,
// to a file, a pipe or a socket as often as to a terminal, and stays as it
// is, neither moved aside nor written through.
TEST(Logger_file, TheSystemsStandardErrorIsLeftAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "a /dev of its own needs root";
  ScratchDir dir;
  for (const std::string kind : {"file", "pipe", "socket"}) {
    SCOPED_TRACE(kind);
    int report[2];
    ASSERT_EQ(0, pipe(report));
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
      close(report[0]);
      std::string what = logToTheSystemsStandardError(dir, kind);
      ssize_t written = write(report[1], what.data(), what.size());
      _exit(written == static_cast<ssize_t>(what.size()) ? 0 : 1);
    }
    close(report[1]);
    std::string what = ScratchDir::readToEnd(report[0]);
    close(report[0]);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string expected = "stderr -> /proc/self/fd/2; told: Logger_file: Cannot write the log file /dev/stderr: "
                           "open(/dev/stderr): Too many levels of symbolic links (40); standard error: ";
    if (kind == "file") expected += " after the earlier text";
    EXPECT_EQ(expected, what);
  }
}

// A pipe at the path that cannot be moved aside has no reader: waiting for
// one would stop every thread that logs. It is a file this process did not
// make, and is not opened at all.
TEST(Logger_file, APipeAtThePathDoesNotBlock) {
  ScratchDir dir;
  OtherDestination other(dir);
  std::string path = dir.at("pipe.log");
  ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
  ASSERT_EQ(0, mkdir((path + ".bak").c_str(), 0700));
  dir.write("pipe.log.bak/kept", "");
  plat::Logger_file logger("lfpipe", "prog", nullptr);
  logger.setPath(path.c_str());
  std::future<void> writing =
    std::async(std::launch::async, [&] { logger.write(0, "LfPipe", "line"); });
  if (writing.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // A reader lets the blocked open return, and the test end.
    int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    writing.wait();
    close(reader);
    FAIL() << "opening the log file waited for a reader";
  }
  std::vector<std::string> told = other.lines();
  ASSERT_EQ(1u, told.size());
  EXPECT_EQ("Logger_file: Cannot write the log file " + path + ": fileRename(" + path + "," + path +
              ".bak): Is a directory (21)",
            afterFullHeader(told[0], 11));
}

namespace {

  // The processes whose lines a log file holds, ", " between them; a line
  // that is not whole is named instead. Each is "<11> TIME HOST prog[PID]:
  // LfAll: " then PID and one letter again and again.
  std::string writersIn(const std::string& file) {
    std::set<std::string> writers;
    for (const std::string& line : linesOf(file)) {
      size_t open = line.find(" prog[");
      size_t close = line.find("]: LfAll: ", open);
      std::string pid = open == std::string::npos || close == std::string::npos
                          ? "" : line.substr(open + 6, close - open - 6);
      std::string text = close == std::string::npos ? "" : line.substr(close + 10);
      bool whole = line.compare(0, 5, "<11> ") == 0 && !pid.empty() && text.compare(0, pid.size(), pid) == 0 &&
                   text.size() > pid.size() + 9 &&
                   text.find_first_not_of(text[pid.size()], pid.size()) == std::string::npos;
      writers.insert(whole ? pid : "not whole: " + line);
    }
    std::string all;
    for (const std::string& w : writers) all += (all.empty() ? "" : ", ") + w;
    return all;
  }

  // The same of the log file the calling process has open at path, moved
  // aside or removed since, read through its own descriptor; "" when none
  // is open.
  std::string ownLogWriters(const std::string& path) {
    for (const std::string& fd : ScratchDir::namesIn("/proc/self/fd")) {
      char to[4096];
      ssize_t n = readlink(("/proc/self/fd/" + fd).c_str(), to, sizeof(to));
      if (n > 0 && std::string(to, n).compare(0, path.size(), path) == 0)
        return writersIn("/proc/self/fd/" + fd);
    }
    return "";
  }

}

// Processes that start logging to one path at the same moment, an old log
// there, each write a file of their own, or none: a later one moves an
// earlier one's aside. No file holds the lines of two, and no line is
// written over. The moment is a race, run many times; each process starts
// its file afresh again and again, as one whose LogFile changes does.
TEST(Logger_file, ProcessesStartingTogetherEachWriteAFileOfTheirOwn) {
  ScratchDir dir;
  const int processes = 8;
  for (int round = 0; round < 10; round++) {
    SCOPED_TRACE(round);
    std::string name = "all" + std::to_string(round) + ".log";
    std::string path = dir.at(name);
    dir.write(name, "old run\n");
    int go[2], report[2];
    ASSERT_EQ(0, pipe(go));
    ASSERT_EQ(0, pipe(report));
    std::vector<pid_t> children;
    for (int i = 0; i < processes; i++) {
      pid_t child = fork();
      ASSERT_NE(-1, child);
      if (child == 0) {
        // All start when the test closes its end.
        close(go[1]);
        close(report[0]);
        char c;
        if (read(go[0], &c, 1) != 0) _exit(2);
        plat::Logger_file logger("lfall", "prog", nullptr);
        std::string text = std::to_string(getpid()) + std::string(10 + 9 * i, 'a' + i);
        std::string mine = std::to_string(getpid());
        std::string found;
        for (int n = 0; n < 50 && found.empty(); n++) {
          logger.setPath(nullptr);
          logger.setPath(path.c_str());
          logger.write(0, "LfAll", text.c_str());
          logger.write(0, "LfAll", text.c_str());
          std::string writers = ownLogWriters(path);
          if (!writers.empty() && writers != mine) found = mine + "'s file has lines of " + writers + "\n";
        }
        ssize_t written = write(report[1], found.data(), found.size());
        _exit(written == static_cast<ssize_t>(found.size()) ? 0 : 1);
      }
      children.push_back(child);
    }
    close(go[0]);
    close(go[1]);
    close(report[1]);
    std::string found = ScratchDir::readToEnd(report[0]);
    close(report[0]);
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(child, waitpid(child, &status, 0));
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ("", found);
    // What stays at the path, moved aside or not, is one process's too.
    std::string kept = writersIn(path);
    EXPECT_EQ(std::string::npos, kept.find_first_not_of("0123456789")) << kept;
    std::vector<std::string> aside = linesOf(path + ".bak");
    if (aside != std::vector<std::string>{"old run"}) {
      std::string writers = writersIn(path + ".bak");
      EXPECT_EQ(std::string::npos, writers.find_first_not_of("0123456789")) << writers;
    }
  }
}
