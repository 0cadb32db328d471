/*
 * Answers questions about the host from system calls and text files, and tries alternatives in
 * order until one yields something: the pretty host name falls back to the plain one, getrandom to
 * the random devices, os-release to lsb-release and then to a scan of /etc, and one URL opener to
 * the next. The functions share constant tables but keep no state between calls, apart from the
 * process environment that the environment functions change. Shell-style files are read until the
 * reader throws at their end, so the catch blocks around those loops are a normal way out and not
 * a sign of trouble.
 */
#include "lib1/os/SystemInfo.h"

#include "lib1/os/LaunchProcess.h"
#include "lib1/os/ShellVar.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/File.h"
#include "lib1/rdr/FileInStream.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

extern char** environ;

namespace {

  const char* const xdgOpen[] = {"xdg-open", nullptr};
  const char* const gnomeOpen[] = {"gnome-open", nullptr};
  const char* const kfmclient[] = {"kfmclient", "exec", nullptr};
  const char* const exoOpen[] = {"exo-open", nullptr};
  const char* const sdtwebclient[] = {"sdtwebclient", nullptr};
  const char* const sdtwebclientDt[] = {"/usr/dt/bin/sdtwebclient", nullptr};
  const char* const firefox[] = {"firefox", nullptr};
  const char* const mozilla[] = {"mozilla", nullptr};
  const char* const netscape[] = {"netscape", nullptr};

  // Beginnings of file names in /etc. The matched entry also serves as the distribution's name
  // when the file holds only a version, as with debian_version.
  const char* const distributionPrefixes[] = {
    "SuSE", "debian", "fedora", "redhat", "centos", "mandrake", "mandriva", "rocks",
    "slackware", "yellowdog", "gentoo", "UnitedLinux", "turbolinux", "arch", "mageia", nullptr};

  // Either id is enough: a set-user-id program has the effective id 0 while its real id is still
  // the caller's.
  bool isRoot() { return getuid() == 0 || geteuid() == 0; }

  // Where word occurs after the first character, directly after '-' or '_'.
  bool hasReleaseMark(const char* name, const char* word) {
    // Starting at the second character keeps p[-1] inside the name, which must not be empty. In
    // debian_version the word "version" follows '_' and counts; a name that merely begins with the
    // word does not.
    for (const char* p = strstr(name + 1, word); p; p = strstr(p + 1, word))
      if (p[-1] == '-' || p[-1] == '_') return true;
    return false;
  }

}

namespace os {

  // Order of preference. The first word of each list is the program that gets looked up; further
  // words go in front of the URL.
  const char* const* const urlOpeners[] = {xdgOpen, gnomeOpen, kfmclient, exoOpen, sdtwebclient,
                                          sdtwebclientDt, firefox, mozilla, netscape};
  const int urlOpenerCount = sizeof(urlOpeners) / sizeof(urlOpeners[0]);

  plat::String getHostName() {
    plat::String name = plat::String::adopt(new char[257]());
    if (gethostname(name.buf(), 257) != 0) name.buf()[0] = 0;
    // gethostname need not terminate a name it had to cut, so the last of the 257 bytes is set to
    // zero before strchr runs. "web1.lan" then becomes "web1".
    name.buf()[256] = 0;
    if (char* dot = strchr(name.buf(), '.')) *dot = 0;
    return name;
  }

  plat::String getPrettyHostName(const char* machineInfo) {
    try {
      rdr::FileInStream in(machineInfo);
      plat::DString line;
      while (true) {
        // The key is left in line and the value is returned. An empty value does not count, so
        // reading goes on, and the end of the file leads through the exception to getHostName.
        const char* value = readShellVar(in, line);
        if (value && *value && strcmp(line.str(), "PRETTY_HOSTNAME") == 0)
          return plat::String(value);
      }
    } catch (plat::Exception&) {
    }
    return getHostName();
  }

  void setEnv(const char* name, const char* value) { setenv(name, value, 1); }

  void unsetEnv(const char* name) { unsetenv(name); }

  void clearEnv() {
    // Cuts the list in place at its first entry, so getenv finds nothing afterwards.
    if (environ) environ[0] = nullptr;
  }

  void readRandomDevice(void* buffer, int count, const char* first, const char* second) {
    const char* path = first;
    int fd = plat::openNoInherit(path, O_RDONLY | O_NOCTTY, 0);
    // Only a missing device moves on to the second path. Another failure, such as EACCES on the
    // first, is reported with that path and the second is not tried.
    if (fd < 0 && errno == ENOENT) {
      path = second;
      fd = plat::openNoInherit(path, O_RDONLY | O_NOCTTY, 0);
      if (fd < 0 && errno == ENOENT) throw plat::ExceptionFmt("%s not supported", second);
    }
    if (fd < 0) throw plat::SystemExceptionFmt("open(%s)", errno, path);
    unsigned char* out = static_cast<unsigned char*>(buffer);
    int done = 0;
    // A read may return fewer bytes than asked for: with 16 wanted and 10 read, the next round
    // asks for 6 and stores them from out + 10.
    while (done < count) {
      ssize_t n = read(fd, out + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // close may change errno, so it is kept first.
        int err = errno;
        close(fd);
        if (n == 0) throw plat::Exception("no bytes from read(random)");
        throw plat::SystemException("read(random)", err);
      }
      done += static_cast<int>(n);
    }
    close(fd);
  }

  void getRandomBytes(void* buffer, int count) {
    long n;
    // With flags 0 the call waits until the kernel's pool is ready, and a signal can interrupt
    // that wait; the request is then repeated.
    do {
      n = syscall(SYS_getrandom, buffer, static_cast<size_t>(count), 0);
    } while (n < 0 && errno == EINTR);
    if (n == count) return;
    // Only a kernel without this call, ENOSYS, leads on to the devices.
    PLAT_ASSERT(n < 0 && errno == ENOSYS);
    try {
      readRandomDevice(buffer, count, "/dev/urandom", "/dev/random");
    } catch (plat::Exception& e) {
      throw plat::ExceptionFmt("Random initialisation failed: %s", e.str());
    }
  }

  bool readReleaseFile(plat::String& out, const char* path, const char* nameKey,
                       const char* versionKey) {
    plat::String name, version;
    try {
      rdr::FileInStream in(path);
      plat::DString line;
      // Does not stop at a match, so a later assignment replaces an earlier one. If reading fails
      // part of the way, the keys found so far still count.
      while (true) {
        const char* value = readShellVar(in, line);
        if (!value) continue;
        if (strcmp(line.str(), nameKey) == 0) name = plat::String(value);
        if (strcmp(line.str(), versionKey) == 0) version = plat::String(value);
      }
    } catch (plat::Exception&) {
    }
    // Both keys are needed. Otherwise out stays untouched, and the caller can try the next file
    // with the same variable.
    if (name.isNull() || version.isNull()) return false;
    out = plat::DString(plat::DString::Fmt(), "%s %s", name.get(), version.get()).release();
    return true;
  }

  // Gathers words until the version has been taken. "CentOS Linux release 7.9.2009 (Core)" gives
  // "CentOS Linux 7.9.2009": the word "release" is dropped and makes the next word the last. If
  // neither that word nor one starting with '(' was met, the line counts only when prefix is
  // given: "12.5" with the prefix "debian" becomes "Debian 12.5".
  bool readReleaseText(plat::String& out, const char* path, const char* prefix) {
    char first[1024];
    FILE* f = plat::tryFileOpen(path, "r");
    if (!f) return false;
    bool got = fgets(first, sizeof(first), f) != nullptr;
    fclose(f);
    if (!got) return false;
    first[strcspn(first, "\r\n")] = 0;

    plat::DString taken;
    bool marked = false;
    bool takeOneMore = false;
    char* cursor = first;
    while (char* word = plat::strSplit(cursor, ' ')) {
      if (strcmp(word, "release") == 0) {
        marked = true;
        takeOneMore = true;
        continue;
      }
      if (word[0] == '(') {
        marked = true;
        break;
      }
      if (!taken.empty()) taken.append(" ");
      taken.append(word);
      if (takeOneMore || isdigit(static_cast<unsigned char>(word[0]))) break;
    }
    if (marked) {
      if (taken.empty()) return false;
      out = taken.release();
      return true;
    }
    if (!prefix) return false;
    // Only the file's first word: a bare version number.
    char* again = first;
    plat::String word(plat::strSplit(again, ' '));
    plat::DString text(plat::DString::Fmt(), "%s %s", prefix, word.isNull() ? "" : word.get());
    text.buf()[0] = static_cast<char>(toupper(static_cast<unsigned char>(text.buf()[0])));
    out = text.release();
    return true;
  }

  plat::String getDistribution() {
    plat::String out;
    if (readReleaseFile(out, "/etc/os-release", "NAME", "VERSION_ID")) return out;
    if (readReleaseFile(out, "/etc/lsb-release", "DISTRIB_ID", "DISTRIB_RELEASE")) return out;
    DIR* dir = opendir("/etc");
    if (!dir) return out;
    bool found = false;
    // readdir promises no order, so among several fitting files the first one that yields a text
    // wins.
    while (struct dirent* entry = readdir(dir)) {
      const char* name = entry->d_name;
      bool release = hasReleaseMark(name, "release");
      if (!release && !hasReleaseMark(name, "version")) continue;
      for (const char* const* p = distributionPrefixes; *p && !found; p++) {
        if (!plat::startsWith(name, *p)) continue;
        plat::DString path(plat::DString::Fmt(), "/etc/%s", name);
        // A version file passes its prefix on because it may hold nothing but a number; the null
        // prefix of a release file demands a line with a recognised mark.
        found = readReleaseText(out, path.str(), release ? nullptr : *p);
      }
      if (found) break;
    }
    closedir(dir);
    return out;
  }

  // May return machine itself, so the result lives only as long as the argument. "i686" has four
  // characters, begins with 'i' and ends in "86", hence "i386"; unknown names pass through
  // unchanged.
  const char* architectureName(const char* machine) {
    if (strcmp(machine, "x86_64") == 0) return "amd64";
    if (strcmp(machine, "aarch64") == 0) return "arm64";
    if (strlen(machine) == 4 && machine[0] == 'i' && strcmp(machine + 2, "86") == 0) return "i386";
    return machine;
  }

  // buffer must have room for ArchitectureSize bytes.
  void getArchitecture(char* buffer) {
    struct utsname u;
    if (uname(&u) != 0) {
      plat::SystemException e("uname", errno);
      plat::strCopy(buffer, e.str(), ArchitectureSize);
      // The error text may be longer than the buffer and be cut inside a multi-byte character,
      // whose remains are dropped here.
      plat::utf8TrimPartial(buffer, ArchitectureSize);
      return;
    }
    plat::strCopy(buffer, architectureName(u.machine), ArchitectureSize);
  }

  plat::String getOsVersion() {
    struct utsname u;
    if (uname(&u) != 0) return plat::String(plat::SystemException("uname", errno).str());
    // "5.4.0-42-generic" becomes "5.4.0".
    u.release[strcspn(u.release, "-")] = 0;
    return plat::DString(plat::DString::Fmt(), "Linux %s", u.release).release();
  }

  bool canOpenUrl() {
    if (isRoot()) return false;
    for (int i = 0; i < urlOpenerCount; i++)
      if (!findInPath(urlOpeners[i][0], true).isNull()) return true;
    return false;
  }

  bool openUrl(const char* url) {
    if (isRoot()) return false;
    for (int i = 0; i < urlOpenerCount; i++) {
      const char* const* words = urlOpeners[i];
      if (findInPath(words[0], true).isNull()) continue;
      // The longest list has two words, so with the URL and the closing null four of the five
      // slots are used. A longer list in the table may need a larger array.
      const char* argv[5];
      int n = 0;
      for (; words[n]; n++) argv[n] = words[n];
      argv[n++] = url;
      argv[n] = nullptr;
      try {
        LaunchProcess launch(argv, LaunchProcess::Detached);
        launch.start();
        // Says only that a program was started, not that it showed the page. A failed start moves
        // on to the next opener.
        return true;
      } catch (plat::Exception&) {
      }
    }
    return false;
  }

  void hexDump(const char* title, const char* prefix, const void* data, size_t length) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    fputs(title, stderr);
    char text[17];
    size_t column = 0;
    for (size_t i = 0; i < length; i++) {
      // The title already heads the first row, so only later rows begin with the prefix.
      if (column == 0 && i > 0) fputs(prefix, stderr);
      fprintf(stderr, "%02x ", bytes[i]);
      if (column % 4 == 3) fputc(' ', stderr);
      text[column] = bytes[i] >= 32 && bytes[i] <= 126 ? static_cast<char>(bytes[i]) : '.';
      if (++column == 16) {
        text[16] = 0;
        fprintf(stderr, "%s\n", text);
        column = 0;
      }
    }
    if (column) {
      text[column] = 0;
      // Pads a short last row so that its text lines up with the rows above: with 18 bytes column
      // is 2, and 14 blank cells of three characters follow, with the group gaps after cells 3, 7,
      // 11 and 15.
      for (size_t c = column; c < 16; c++) {
        fputs("   ", stderr);
        if (c % 4 == 3) fputc(' ', stderr);
      }
      fprintf(stderr, "%s\n", text);
    }
    fflush(stderr);
  }

}
