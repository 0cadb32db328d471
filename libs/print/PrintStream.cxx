/*
 * Moves the bytes of one downloaded file to disk and tells its callback how that ended. The
 * constructor asks the callback for the temporary file, dataReceived checks and writes each block,
 * and close reports completed or cancelled and then deletes the object. Once failed is set nothing
 * here clears it, so one bad block decides the result that close reports.
 */
#include "libs/print/PrintStream.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/plat/TempFile.h"
#include "libs/ft/DiskReserve.h"

#include <unistd.h>

#include <cerrno>

namespace {

  plat::LogWriter vlog("PrintStream");

  // One write may take just part of the block, so the loop goes on from where it stopped. A call
  // interrupted by a signal is repeated.
  bool writeAll(int fd, const uint8_t* data, size_t length) {
    while (length) {
      ssize_t n = ::write(fd, data, length);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      length -= static_cast<size_t>(n);
    }
    return true;
  }

}

namespace print {

  PrintStream::PrintStream(const void* owner, ft::TransferId id, Callback* callback,
                           uint64_t expected)
    : owner(owner), id(id), fd(-1), callback(callback), written(0), expected(expected),
      failed(false) {
    vlog.debug(" create (%p) d_mgr=%p", static_cast<void*>(this), owner);
    plat::TempFile* file = callback->tempFile(id);
    if (file && file->file().get()) {
      // The descriptor is borrowed from the temporary file and not closed here, so that file must
      // outlive the stream's writes.
      fd = fileno(file->file().get());
      path = plat::String(file->getPath());
    }
    // Without its file the job can never be complete, even when empty.
    failed = fd < 0;
  }

  PrintStream::~PrintStream() {
    vlog.debug("destroy (%p)", static_cast<void*>(this));
    if (callback) callback->deleted(this);
  }

  void PrintStream::dataReceived(const uint8_t* data, int length) {
    vlog.verbose("dataReady (%p)", static_cast<void*>(this));
    // The owner is asked before anything is written, so the bytes of a block that is refused
    // further down have already been counted as progress.
    if (callback && !callback->progress(static_cast<uint64_t>(length), 0)) {
      vlog.debug("dataReady (%p) cancelling", static_cast<void*>(this));
      failed = true;
      throw CancelledException("cancelled by user");
    }
    if (fd < 0) return;
    // written never passes expected, so the subtraction cannot wrap. With 100 expected and 90
    // written, 10 bytes are accepted and 11 are refused.
    if (static_cast<uint64_t>(length) > expected - written) {
      failed = true;
      throw plat::Exception("more data than the listed size of the file");
    }
    try {
      // The rest of the file, which the bytes are part of.
      ft::DiskReserve::check(fd, path, expected - written);
    } catch (ft::DiskReserve::Exceeded& e) {
      failed = true;
      refusal = plat::String(e.str());
      throw;
    }
    if (!writeAll(fd, data, static_cast<size_t>(length))) {
      // Saved at once, because later calls may change errno.
      int error = errno;
      failed = true;
      if (ft::DiskReserve::isFull(error)) {
        ft::DiskReserve::Exceeded full = ft::DiskReserve::full(fd, path, expected - written, error);
        refusal = plat::String(full.str());
        throw full;
      }
      throw plat::SystemException("write", error);
    }
    written += static_cast<uint64_t>(length);
    vlog.verbose("dataReady (%p) bytes received %llu", static_cast<void*>(this),
                 static_cast<unsigned long long>(written));
  }

  void PrintStream::close(const char* text) {
    vlog.debug("close(%p)", static_cast<void*>(this));
    if (text && *text) vlog.error("close(%p) error= %s", static_cast<void*>(this), text);
    if (callback) {
      // An empty file that has its temporary file counts as completed without any data, since 0 <
      // 0 is false.
      if (failed || written < expected)
        callback->cancelled(this);
      else
        callback->completed(this);
    }
    // The stream must come from new and must not be touched after close. The destructor makes the
    // deleted call, so the callback hears the outcome first.
    delete this;
  }

}
