/*
 * Accepts incoming connections and starts a detached viewer process for each, handing it the
 * socket by descriptor number. The constructor sets up the listener manager, which calls
 * ioConnected; that calls startChild, which duplicates the socket, has writeOptionWords put the
 * option words in a memory file and names both descriptors on the child's command line.
 * readOptionWords is the other end of that format. A failed start is logged and dropped, while a
 * failed listen throws from the constructor.
 */
#include "libs/gaxVwr/ListeningViewerUnixMac.h"

#include "lib1/io/Io.h"
#include "lib1/io/FdIo.h"
#include "lib1/io/SocketUtil.h"
#include "lib1/os/LaunchProcess.h"
#include "lib1/os/ProgramPath.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/MBuf.h"
#include "lib1/plat/Messages.h"
#include "libs/gaxVwr/Messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

  plat::LogWriter vlog("ListeningViewerUnixMac");

  struct Catalogue {
    Catalogue() { gaxVwr::registerTranslations(); }
  } catalogue;

  // Checked on the reading side only: exactly 1048576 bytes pass, one more throws.
  const size_t maxWordBytes = 1 << 20;

  void writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
      ssize_t n = write(fd, data, length);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw plat::SystemException("write", errno);
      data += n;
      length -= static_cast<size_t>(n);
    }
  }

}

namespace gaxVwr {

  int writeOptionWords(const plat::WipedStringList& words) {
    if (words.empty()) return -1;
    int fd = memfd_create("zor-options", MFD_CLOEXEC);
    if (fd < 0) throw plat::SystemException("memfd_create", errno);
    try {
      for (const plat::String& w : words) {
        const char* text = w.get() ? w.get() : "";
        // The count includes the terminating NUL, so an empty or null word still takes one byte
        // and keeps its place in the list.
        writeAll(fd, text, strlen(text) + 1);
      }
      // The offset belongs to the open file and is shared with an inherited copy, so without the
      // rewind the child would start at the end and find no words.
      if (lseek(fd, 0, SEEK_SET) != 0) throw plat::SystemException("lseek", errno);
    } catch (...) {
      close(fd);
      throw;
    }
    return fd;
  }

  plat::WipedStringList readOptionWords(int fd) {
    // The words may hold passwords: they are read straight into one buffer
    // that is wiped, also as it grows.
    plat::MBuf<char> data(4096, true);
    size_t used = 0;
    try {
      for (;;) {
        size_t room = static_cast<size_t>(data.length()) - used;
        if (room == 0) {
          // Doubling from 4096 reaches 1048576, where the next size is 1048577 and not 2097152:
          // the one spare byte lets the following read tell an input of exactly the limit from a
          // longer one.
          size_t grown = std::min(used * 2, maxWordBytes + 1);
          data.assign(data.data(), static_cast<int>(used), static_cast<int>(grown));
          continue;
        }
        ssize_t n = read(fd, data.data() + used, room);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw plat::SystemException("read", errno);
        if (n == 0) break;
        used += static_cast<size_t>(n);
        if (used > maxWordBytes)
          throw plat::Exception("option words exceed 1 MiB", "BadCmdLineArg");
      }
    } catch (...) {
      close(fd);
      throw;
    }
    close(fd);
    plat::WipedStringList words;
    // Every word ends with a NUL; an unended last one is ended here, in the
    // room the buffer keeps or in a new one.
    if (used > 0 && data[used - 1] != '\0') {
      if (used == static_cast<size_t>(data.length()))
        data.assign(data.data(), static_cast<int>(used), static_cast<int>(used + 1));
      data[used++] = '\0';
    }
    // For ab, NUL, NUL, c, NUL the starts are 0, 3 and 4, giving ab, an empty word and c; the next
    // step lands on 6, which equals used, and ends the loop.
    for (size_t start = 0; start < used; start += strlen(data.data() + start) + 1)
      words.emplace_back(data.data() + start);
    return words;
  }

  // The words are kept by reference, so the caller's list must outlive this object. With port 0
  // the listener check is skipped, so nothing is thrown for it.
  ListeningViewerUnixMac::ListeningViewerUnixMac(const char* addresses, int port,
                                                 vwr::CConnOptions*,
                                                 const plat::WipedStringList& words,
                                                 const char* programOverride)
    : manager(0, nullptr), optionWords(words) {
    program = programOverride ? plat::String(programOverride)
                              : os::programPath(nullptr, true, false);
    manager.setAcceptor(this);
    manager.setAddresses(addresses ? addresses : "");
    manager.setPort(port);
    if (port != 0 && !manager.getListeners(nullptr))
      throw plat::Exception(PLAT_TEXT("gaxVwr_listen_error_general"), "ListeningFailed");
  }

  // The manager member is still alive here; detaching first keeps it from calling an acceptor that
  // is being destroyed.
  ListeningViewerUnixMac::~ListeningViewerUnixMac() { manager.setAcceptor(nullptr); }

  void ListeningViewerUnixMac::ioConnected(io::Io* accepted) {
    // A child that cannot start costs this one connection; the daemon goes
    // on listening.
    try {
      startChild(accepted);
    } catch (const plat::Exception& e) {
      vlog.error("Unable to start a viewer for %s: %s", accepted->peerEndpoint(), e.str());
    }
    // The child holds its own copy of the socket.
    accepted->shutdown(false, false);
  }

  void ListeningViewerUnixMac::startChild(io::Io* accepted) {
    io::FdIo* fdIo = accepted->asFdIo();
    if (!fdIo) throw plat::Exception("accepted connection has no descriptor");
    int childFd = io::dupFd(fdIo->fd);
    int wordsFd = -1;
    try {
      wordsFd = writeOptionWords(optionWords);
    } catch (...) {
      close(childFd);
      throw;
    }

    std::string childFdText = std::to_string(childFd);
    std::string wordsFdText = std::to_string(wordsFd);
    std::vector<const char*> argv;
    // With 9 for the socket copy and 10 for the words, the child gets -listeneroptions 10
    // -listenerchild 9. The redirects below map each descriptor to its own number, so these
    // arguments hold in the child.
    argv.push_back(program.get());
    if (wordsFd >= 0) {
      argv.push_back("-listeneroptions");
      argv.push_back(wordsFdText.c_str());
    }
    argv.push_back("-listenerchild");
    argv.push_back(childFdText.c_str());
    argv.push_back(nullptr);

    std::unique_ptr<os::LaunchProcess> launch;
    try {
      launch.reset(new os::LaunchProcess(argv.data(), os::LaunchProcess::Detached));
    } catch (...) {
      close(childFd);
      if (wordsFd >= 0) close(wordsFd);
      throw;
    }
    // From here the launch owns both descriptors and closes them.
    launch->redirectFd(childFd, childFd);
    if (wordsFd >= 0) launch->redirectFd(wordsFd, wordsFd);
    vlog.info("Starting a viewer for the connection from %s", accepted->peerEndpoint());
    launch->start();
  }

}
