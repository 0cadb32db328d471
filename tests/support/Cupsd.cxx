/*
 * Runs a private cupsd for a test and steers both the command line tools and the CUPS client
 * library to it. The constructor writes the configuration, a filter script and a PPD into a
 * scratch folder, starts the daemon, waits for its socket and only then changes the environment;
 * the destructor undoes this in turn. Queues print to files, and the filter logs a line for each
 * job, which waitForJobs() polls for. Apart from that, runWithoutCups() runs tests again in a
 * child process where the client library cannot be loaded.
 */
#include "tests/support/Cupsd.h"
#include "tests/support/Spawn.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// The CUPS client library keeps per-thread state that only a thread's end
// frees; the main thread's is still held at exit.
extern "C" const char* __lsan_default_suppressions()
{
  // LeakSanitizer finds this hook by its C name and drops leaks whose stack has a frame in a
  // module matching the pattern.
  return "leak:libcups.so\n";
}

namespace zortest {

namespace {

// The constructor puts the path of its script in place of @FILTER@, so that PostScript jobs go
// through that script.
const char* const kPpd =
  "*PPD-Adobe: \"4.3\"\n"
  "*FormatVersion: \"4.3\"\n"
  "*FileVersion: \"1.0\"\n"
  "*LanguageVersion: English\n"
  "*LanguageEncoding: ISOLatin1\n"
  "*PCFileName: \"ZORTEST.PPD\"\n"
  "*Manufacturer: \"Test\"\n"
  "*Product: \"(Test)\"\n"
  "*ModelName: \"Test Printer\"\n"
  "*ShortNickName: \"Test Printer\"\n"
  "*NickName: \"Test Printer\"\n"
  "*PSVersion: \"(3010.000) 0\"\n"
  "*LanguageLevel: \"3\"\n"
  "*ColorDevice: False\n"
  "*DefaultColorSpace: Gray\n"
  "*FileSystem: False\n"
  "*Throughput: \"1\"\n"
  "*LandscapeOrientation: Plus90\n"
  "*TTRasterizer: Type42\n"
  "*cupsFilter: \"application/postscript 0 @FILTER@\"\n"
  "*OpenUI *PageSize/Media Size: PickOne\n"
  "*OrderDependency: 10 AnySetup *PageSize\n"
  "*DefaultPageSize: A4\n"
  "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
  "*PageSize Letter/Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
  "*CloseUI: *PageSize\n"
  "*OpenUI *PageRegion: PickOne\n"
  "*OrderDependency: 10 AnySetup *PageRegion\n"
  "*DefaultPageRegion: A4\n"
  "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
  "*PageRegion Letter/Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
  "*CloseUI: *PageRegion\n"
  "*DefaultImageableArea: A4\n"
  "*ImageableArea A4/A4: \"0 0 595 842\"\n"
  "*ImageableArea Letter/Letter: \"0 0 612 792\"\n"
  "*DefaultPaperDimension: A4\n"
  "*PaperDimension A4/A4: \"595 842\"\n"
  "*PaperDimension Letter/Letter: \"612 792\"\n";

// Runs a program to its end; throws unless it exits with 0.
void run(std::vector<std::string> args)
{
  SpawnSetup setup;
  setup.args = std::move(args);
  setup.err = SpawnSetup::kDevNull;
  // The name is taken from setup.args because args has been moved from.
  if (runToEnd(setup) != 0)
    throw std::runtime_error(setup.args[0] + " failed");
}

// The client library takes CUPS_SERVER and HOME (whose .cups/lpoptions
// holds the user's options) from the environment once per thread, at its
// first call, and keeps a connection to that server. So the servers of one
// process share one home folder, and each tells the library of itself
// (null: read CUPS_SERVER again); the first call also makes the library
// take that home for the main thread.
ScratchDir& clientHome()
{
  // Made on first use and kept until the process exits, so it outlasts a single Cupsd and the next
  // one finds the same path.
  static ScratchDir home("zorCupsHome");
  return home;
}

void pointClientAt(const char* server)
{
  // Never unloaded (here or below): the per-thread data the library made
  // would outlive its code, and the leak checker reads stale thread-local
  // storage at exit.
  void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_NODELETE);
  if (!lib)
    return;
  // Looked up at run time, so this code needs no link against the library; where it is not
  // installed, the call is skipped.
  if (auto set = reinterpret_cast<void (*)(const char*)>(dlsym(lib, "cupsSetServer")))
    set(server);
  dlclose(lib);
}

// A connection is the test, since a socket file alone does not show that a daemon is listening
// behind it.
bool answers(const std::string& path)
{
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  strncpy(sa.sun_path, path.c_str(), sizeof(sa.sun_path) - 1);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0;
  close(fd);
  return ok;
}

} // namespace

Cupsd::Cupsd()
{
  const std::string& d = dir_.path();
  // A cupsd started as root runs filters as an unprivileged user, who must be able to pass through
  // this folder and to write in "out".
  chmod(d.c_str(), 0755);
  for (const char* sub : {"spool", "cache", "state", "log", "ppd", "out"})
    mkdir(dir_.at(sub).c_str(), 0755);
  // mkdir() has its mode reduced by the umask, so the full 0777 needs a chmod() of its own.
  chmod(dir_.at("out").c_str(), 0777);
  socket_ = dir_.at("cups.sock");
  // FileDevice allows the file: device URIs that addQueue() gives its queues.
  dir_.write("cups-files.conf",
             "FileDevice Yes\n"
             "ServerRoot " + d + "\n"
             "RequestRoot " + d + "/spool\n"
             "CacheDir " + d + "/cache\n"
             "StateDir " + d + "/state\n"
             "TempDir " + d + "/spool\n"
             "AccessLog " + d + "/log/access_log\n"
             "ErrorLog " + d + "/log/error_log\n"
             "PageLog " + d + "/log/page_log\n");
  dir_.write("cupsd.conf",
             "Listen " + socket_ + "\n"
             "LogLevel info\n"
             "Browsing No\n"
             "WebInterface No\n"
             "<Location />\nOrder allow,deny\nAllow all\n</Location>\n");
  // CUPS passes a filter the job id, user, title, copies, options and file name, so $3 is the
  // title, $5 the options and $6 the document. The document is copied to standard output before
  // the log line is written, and a failed copy ends the script without a line.
  dir_.write("filter",
             "#!/bin/sh\n"
             "cat \"$6\" || exit 1\n"
             "printf '%s|%s|%s|%s\\n' \"$3\" \"$5\" \"$CONTENT_TYPE\" \"$(sed -n 2p \"$6\")\" >> " +
               jobsLog() + "\n", 0755);
  std::string ppd = kPpd;
  // 8 is the length of "@FILTER@".
  ppd.replace(ppd.find("@FILTER@"), 8, dir_.at("filter"));
  dir_.write("test.ppd", ppd);

  SpawnSetup daemon;
  daemon.args = {"cupsd", "-f", "-c", dir_.at("cupsd.conf"), "-s", dir_.at("cups-files.conf")};
  daemon.out = daemon.err = SpawnSetup::kDevNull;
  // A test program that dies leaves no print server behind.
  daemon.deathSignal = SIGTERM;
  pid_ = spawn(daemon);
  // Wait for the daemon's socket, or for the daemon to die.
  for (int i = 0; i < 400 && !answers(socket_); i++) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      // waitpid() has already reaped the child, so its id must not be signalled or waited for
      // again.
      pid_ = -1;
      throw std::runtime_error("cupsd exited");
    }
    poll(nullptr, 0, 25);
  }
  if (!answers(socket_)) {
    // The destructor does not run when a constructor throws, so the daemon has to be stopped here.
    stop();
    throw std::runtime_error("cupsd does not answer on " + socket_);
  }
  // Saved only once the daemon answers, so a failed start leaves the environment as it was. The
  // flag tells an unset variable from an empty one, which matters when restoring.
  for (Saved* s : {&savedServer_, &savedHome_}) {
    const char* value = getenv(s->name);
    s->had = value != nullptr;
    s->value = value ? value : "";
  }
  mkdir(clientHome().at(".cups").c_str(), 0755);
  setenv("CUPS_SERVER", socket_.c_str(), 1);
  setenv("HOME", clientHome().path().c_str(), 1);
  // Comes after both setenv() calls, because the library's first call reads HOME.
  pointClientAt(socket_.c_str());
}

Cupsd::~Cupsd()
{
  stop();
  // The home folder is shared with later servers of this process, which must not inherit this
  // one's user options.
  unlink(clientHome().at(".cups/lpoptions").c_str());
  for (Saved* s : {&savedServer_, &savedHome_}) {
    if (s->had)
      setenv(s->name, s->value.c_str(), 1);
    else
      unsetenv(s->name);
  }
  // Follows the restoring loop so that the library, when it reads CUPS_SERVER again, finds the
  // restored value.
  pointClientAt(nullptr);
}

// Waits without a limit for the daemon to end. Clearing the id makes a second call do nothing.
void Cupsd::stop()
{
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}

void Cupsd::addQueue(const std::string& name, bool makeDefault)
{
  // The place of -E matters: after -p it enables the queue and lets it accept jobs, while before
  // it would ask for encryption.
  run({"lpadmin", "-h", socket_, "-p", name, "-E", "-v", "file://" + output(name), "-P",
       dir_.at("test.ppd")});
  if (makeDefault)
    run({"lpadmin", "-h", socket_, "-d", name});
}

void Cupsd::setUserOption(const std::string& queue, const std::string& option)
{
  // The file is rewritten from the whole list each time, so earlier options survive. A call with
  // "q" and "media=A4" adds the line "Dest q media=A4".
  userOptions_.push_back("Dest " + queue + " " + option + "\n");
  std::string text;
  for (const std::string& l : userOptions_)
    text += l;
  clientHome().write(".cups/lpoptions", text);
}

void Cupsd::accept(const std::string& queue, bool on)
{
  run({on ? "cupsaccept" : "cupsreject", "-h", socket_, queue});
}

std::string Cupsd::output(const std::string& queue) const
{
  return dir_.at("out/" + queue + ".out");
}

std::vector<std::string> Cupsd::waitForJobs(size_t count, int timeoutMs) const
{
  std::vector<std::string> lines;
  auto read = [&] {
    // Each poll parses the log afresh, so the lines returned are those of the last read, even
    // after a timeout.
    lines.clear();
    std::string text = ScratchDir::read(jobsLog());
    if (text == "<missing>")
      text.clear();
    size_t at = 0;
    while (at < text.size()) {
      size_t nl = text.find('\n', at);
      // A last line without its newline may still be in the middle of being written and is not
      // counted: "a\nb" yields only "a".
      if (nl == std::string::npos)
        break;
      lines.push_back(text.substr(at, nl - at));
      at = nl + 1;
    }
    return lines.size() >= count;
  };
  waitUntil(read, [] { poll(nullptr, 0, 20); }, std::chrono::milliseconds(timeoutMs));
  return lines;
}

std::string Cupsd::clientLibrary()
{
  void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_NODELETE);
  if (!lib)
    return "";
  Dl_info info{};
  void* sym = dlsym(lib, "cupsServer");
  char real[PATH_MAX];
  // Finds the file through the address of one of its functions, then resolves symbolic links, so
  // the result names the real file that runWithoutCups() mounts over.
  bool found = sym && dladdr(sym, &info) && info.dli_fname && realpath(info.dli_fname, real);
  dlclose(lib);
  return found ? real : "";
}

int Cupsd::runWithoutCups(const std::string& gtestFilter)
{
  std::string real = clientLibrary();
  if (real.empty())
    return -1;
  char self[PATH_MAX];
  // readlink() adds no terminator, so one byte is kept free for it.
  ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0)
    return -1;
  self[n] = '\0';
  // With /dev/null mounted over the library, loading it fails. The two arguments after the script
  // become $0, this program, and $1, the test filter; exec makes the program's exit status the one
  // that comes back.
  std::string script = std::string("mount --bind /dev/null '") + real + "' || exit 99; exec \"$0\" \"$1\"";
  SpawnSetup setup;
  setup.args = {"unshare", "--mount", "--propagation", "private", "sh", "-c", script, self,
                "--gtest_filter=" + gtestFilter};
  setup.env = {{"ZOR_CUPS_HIDDEN", "1"}};
  int status;
  try {
    status = runToEnd(setup);
  } catch (const std::exception&) {
    return -1;
  }
  // The 99 of a failed mount becomes -1, while ordinary test results such as 0 or 1 pass through.
  return status >= 98 ? -1 : status;
}

bool Cupsd::cupsHidden()
{
  // Being set is enough; the value is not looked at.
  return getenv("ZOR_CUPS_HIDDEN") != nullptr;
}

} // namespace zortest
