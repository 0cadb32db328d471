#include "lib1/plat/Logger_file.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/ExpandedValue.h"
#include "lib1/plat/File.h"
#include "lib1/plat/Mutex.h"
#include "lib1/plat/Path.h"
#include "lib1/plat/Time.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

  plat::StringParameter logDirParam("LogDir", plat::TextKey("plat_param_logdir"), "", false);
  plat::StringParameter logFileParam("LogFile", plat::TextKey("plat_param_logfile"), "", false);
  plat::BoolParameter compactLogParam(
    "CompactLog",
    "Whether to produce more compact logging lines for readability.  "
    "Also produces times in local timezone instead of UTC",
    false, true);

  // Shared by every file destination. Never destroyed: threads and static
  // destructors may still log while the program ends.
  struct SharedState {
    plat::Mutex mutex;
    plat::String banner;
    bool dupStderr = false;
  };
  SharedState& shared() {
    static SharedState* state = new SharedState;
    return *state;
  }

  plat::String shortHostName() {
    char name[257];
    if (gethostname(name, sizeof(name)) != 0) name[0] = '\0';
    name[sizeof(name) - 1] = '\0';
    if (char* dot = strchr(name, '.')) *dot = '\0';
    return plat::String(name);
  }

  plat::LogWriter vlog("Logger_file");

  // A value that cannot be expanded gives way to the built-in one; why is
  // logged once the path is set.
  plat::DString expanded(const plat::StringParameter& param, std::vector<std::string>& problems) {
    std::string problem;
    plat::DString value = plat::expandedValue(param, &problem);
    if (!problem.empty()) problems.push_back(problem);
    return value;
  }

  // Follows LogDir and LogFile while file logging is on.
  class FileLoggerMgr : public plat::ParameterChangedCallback {
  public:
    explicit FileLoggerMgr(plat::Logger_file* l) : logger(l), enabled(true) {
      logDirParam.addCallback(this);
      logFileParam.addCallback(this);
    }
    ~FileLoggerMgr() override {
      logDirParam.removeCallback(this);
      logFileParam.removeCallback(this);
    }

    void parameterChanged(plat::ConfigParameter*, int) override {
      if (enabled) follow();
    }

    void setEnabled(bool on) {
      enabled = on;
      if (on) follow();
      else logger->setPath(nullptr);
    }

  private:
    // Problems are logged once the path is set, so that they reach the
    // file that is used instead.
    void follow() {
      std::vector<std::string> problems;
      try {
        logger->setPath(plat::Logger_file::pathFrom(logDirParam, logFileParam, problems).str());
      } catch (const plat::Exception& e) {
        problems.push_back(std::string("no log file: ") + e.str());
        logger->setPath(nullptr);
      }
      // Each Ok of the options dialog sets LogDir and LogFile again.
      for (const std::string& problem : problems)
        if (plat::isNewProblem(problem)) vlog.error("%s", problem.c_str());
    }

    plat::Logger_file* logger;
    bool enabled;
  };

  // Made on first use; ends before the writers made by static initialisers,
  // the manager before the destination it follows.
  struct Destinations {
    ~Destinations() {
      manager.reset();
      file.reset();
      standardError.reset();
    }
    std::unique_ptr<plat::Logger_file> standardError;
    std::unique_ptr<plat::Logger_file> file;
    std::unique_ptr<FileLoggerMgr> manager;
  };
  Destinations& destinations() {
    static Destinations d;
    return d;
  }

  // Clears the path for a file of this process's own: what is there moves
  // aside to "<path>.bak", unless another process moved it first. True
  // when a device is there, which stays and takes the lines.
  // Throws for what stays and is not written: a folder, or a link to
  // anything, since the link may be the system's (/dev/stderr) and what it
  // points to another's.
  bool clearPath(const char* path) {
    struct stat st;
    // Nothing there, or nothing to see: the open tells why.
    if (lstat(path, &st) != 0) return false;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return true;
    if (S_ISLNK(st.st_mode)) throw plat::SystemExceptionFmt("open(%s)", ELOOP, path);
    if (S_ISDIR(st.st_mode)) throw plat::SystemExceptionFmt("open(%s)", EISDIR, path);
    plat::DString aside(plat::DString::Fmt(), "%s.bak", path);
    if (rename(path, aside.str()) != 0 && errno != ENOENT)
      throw plat::SystemExceptionFmt("fileRename(%s,%s)", errno, path, aside.str());
    return false;
  }

  // Opens the device at the path, never through a link. Something else put
  // there since is not written: -1 with EEXIST, to look again. Not blocking
  // while opening: a pipe with no reader would wait for ever.
  int openDevice(const char* path) {
    int fd = plat::openNoInherit(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK, 0);
    if (fd < 0) return -1;
    struct stat st;
    int flags = fcntl(fd, F_GETFL);
    bool ok = fstat(fd, &st) == 0 && flags >= 0;
    if (ok && !S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode)) {
      errno = EEXIST;
      ok = false;
    }
    if (ok && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return fd;
    int err = errno;
    close(fd);
    errno = err;
    return -1;
  }

  // Makes the log file, or a device's stream; -1 and errno when it cannot.
  // A file is made by this call alone: another process writing to it would
  // write over its lines. Log lines show hosts, users and paths: the file
  // is private.
  int openLogFile(const char* path) {
    // Each try that finds the path taken again follows another process
    // that made its file there meanwhile; that one is moved aside in turn,
    // as if it had started first, and keeps writing its own file.
    for (int tries = 0; tries < 32; tries++) {
      int fd = clearPath(path) ? openDevice(path)
                               : plat::openNoInherit(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
  }

  int priorityOf(int level) {
    return 11 + (level > 0) + (level > 5) + (level > 10) + (level > 30);
  }

}

namespace plat {

  Logger_file::Logger_file(const char* loggerName, const char* program, FILE* stream)
    : Logger(loggerName), programName(strDup(program ? program : "")), bannerWritten(false),
      opening(false) {
    setFile(stream);
  }

  Logger_file::~Logger_file() {
    unregister();
    MutexLock lock(shared().mutex);
    closeStream();
  }

  // A failed close is logged by the handle; the line it writes comes back
  // here and must find no stream that is half closed.
  void Logger_file::closeStream() {
    bool owned = file.isOwned();
    FilePtr closing(file.release(), owned);
  }

  void Logger_file::setFile(FILE* stream) {
    MutexLock lock(shared().mutex);
    path = nullptr;
    bannerWritten = false;
    problem.clear();
    closeStream();
    file.reset(stream, false);
  }

  void Logger_file::setPath(const char* newPath) {
    MutexLock lock(shared().mutex);
    if (newPath == nullptr ? path.isNull() : !path.isNull() && strcmp(path, newPath) == 0) return;
    path = strDup(newPath);
    bannerWritten = false;
    problem.clear();
    closeStream();
  }

  bool Logger_file::openFile() {
    MutexLock lock(shared().mutex);
    if (file.get()) return true;
    if (path.isNull() || !*path || opening) return false;
    // Whatever logs while the file is being made must not open it again.
    opening = true;
    try {
      mkDirs(dirName(path), true, false);
      int fd = openLogFile(path);
      if (fd < 0) throw SystemExceptionFmt("open(%s)", errno, path.get());
      FILE* f = fdopen(fd, "w");
      if (!f) {
        int err = errno;
        close(fd);
        throw SystemException("fdopen", err);
      }
      file.reset(f, true);
      if (shared().dupStderr) dup2(fd, 2);
      problem.clear();
    } catch (const Exception& e) {
      problem = e.str();
    }
    opening = false;
    if (!file.get()) tellOthers();
    return file.get() != nullptr;
  }

  // Lines for this destination are lost, so why goes to the others.
  void Logger_file::tellOthers() {
    DString text(DString::Fmt(), "Cannot write the log file %s: %s", path.get(), problem.c_str());
    if (!isNewProblem(text.str())) return;
    for (Logger* l = Logger::first(); l; l = l->next)
      if (l != this) l->write(0, vlog.name, text.str());
  }

  std::string Logger_file::problemAt(const char* atPath) {
    Logger_file* f = fileDestination();
    if (!f || !atPath) return std::string();
    MutexLock lock(shared().mutex);
    if (f->path.isNull() || strcmp(f->path, atPath) != 0) return std::string();
    return f->problem;
  }

  void Logger_file::writeBanner() {
    MutexLock lock(shared().mutex);
    if (shared().banner.isNull() || bannerWritten || !file.get()) return;
    DString text;
    text.append(shared().banner);
    text.wrap(79, 0);
    fprintf(file, "%s\n", text.str());
    bannerWritten = true;
  }

  void Logger_file::write(int level, const char* logName, const char* text) {
    MutexLock lock(shared().mutex);
    if (!file.get() && !openFile()) return;
    // Where a line that does not fit is cut off again.
    off_t start = path.isNull() ? -1 : ftello(file);
    bool bannerDue = !bannerWritten;
    writeBanner();
    int64_t t = now();
    int ms = static_cast<int>((t / ticksPerMs) % 1000);
    struct tm tm;
    DString stamp;
    if (compactLogParam) {
      localTime(&tm, t);
      appendTime(stamp, "%H:%M:%S", &tm);
      stamp.appendFormat(".%03d", ms);
      fprintf(file, "%s %s: %s\n", stamp.str(), logName, text);
    } else {
      utcTime(&tm, t);
      appendTime(stamp, "%Y-%m-%dT%H:%M:%S", &tm);
      stamp.appendFormat(".%03d", ms);
      fprintf(file, "<%d> %sZ %s %s[%llu]: %s: %s\n", priorityOf(level), stamp.str(),
              shortHostName().get(), programName.get(),
              static_cast<unsigned long long>(getpid()), logName, text);
    }
    if (fflush(file) == 0 && !ferror(file)) {
      problem.clear();
      return;
    }
    int err = errno;
    clearerr(file);
    // A given stream has no path to name, nor a place to tell.
    if (path.isNull()) return;
    // A full disk: the line is lost whole, and later ones are tried again.
    if (start >= 0 && ftruncate(fileno(file), start) == 0 && fseeko(file, start, SEEK_SET) == 0 &&
        bannerDue)
      bannerWritten = false;
    problem = SystemException("write", err).str();
    tellOthers();
  }

  void Logger_file::checkReplaced() {
    MutexLock lock(shared().mutex);
    if (path.isNull() || !file.get()) return;
    struct stat named, open;
    if (stat(path, &named) == 0 && fstat(fileno(file), &open) == 0 &&
        named.st_dev == open.st_dev && named.st_ino == open.st_ino)
      return;
    closeStream();
    bannerWritten = false;
    openFile();
  }

  void Logger_file::setBanner(const char* text) {
    MutexLock lock(shared().mutex);
    String& banner = shared().banner;
    if (text == nullptr ? banner.isNull() : !banner.isNull() && strcmp(banner, text) == 0) return;
    banner = strDup(text);
  }

  void Logger_file::setDupStderr(bool dup) {
    MutexLock lock(shared().mutex);
    shared().dupStderr = dup;
  }

  void Logger_file::initStderr(const char* program) {
    Destinations& d = destinations();
    if (!d.standardError) d.standardError.reset(new Logger_file("stderr", program, stderr));
  }

  void Logger_file::initFile(const char* program) {
    Destinations& d = destinations();
    if (d.file) return;
    d.file.reset(new Logger_file("file", program, nullptr));
    d.manager.reset(new FileLoggerMgr(d.file.get()));
    d.manager->setEnabled(true);
  }

  void Logger_file::enableFileLog(bool enable) {
    Destinations& d = destinations();
    if (d.manager) d.manager->setEnabled(enable);
  }

  Logger_file* Logger_file::fileDestination() { return destinations().file.get(); }

  DString Logger_file::pathFrom(const StringParameter& dir, const StringParameter& file,
                                std::vector<std::string>& problems) {
    DString name = expanded(file, problems);
    if (name.str()[0] == '/') return name;
    DString folder = expanded(dir, problems);
    if (endsWith(folder.str(), "/")) return DString(DString::Fmt(), "%s%s", folder.str(), name.str());
    return DString(DString::Fmt(), "%s/%s", folder.str(), name.str());
  }

}
