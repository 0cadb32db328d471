/*
 * Owns the descriptor of a newly created file, closing it on destruction or when another is moved
 * in.
 */
#include "libs/ft/FileDescriptor.h"

#include "lib1/plat/File.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ft {

  FileDescriptor::FileDescriptor(int folder, const char* name)
    : descriptor(openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)) {
    if (descriptor < 0) throw plat::SystemException("open", errno);
  }

  FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) {
    if (this != &other) {
      close();
      descriptor = other.descriptor;
      // Left at -1 so that the source's destructor does not close the descriptor now held here.
      other.descriptor = -1;
    }
    return *this;
  }

  int FileDescriptor::write(const void* data, size_t length) {
    ssize_t written = ::write(descriptor, data, length);
    if (written == 0) throw plat::SystemException("write returned 0", errno);
    if (written < 0) throw plat::SystemException("write", errno);
    PLAT_ASSERT(static_cast<size_t>(written) <= length);
    return static_cast<int>(written);
  }

  void FileDescriptor::close() {
    if (descriptor >= 0) ::close(descriptor);
    // Makes a second close, such as the destructor's, do nothing.
    descriptor = -1;
  }

}
