#ifndef LIBS_FT_FILEDESCRIPTOR_H
#define LIBS_FT_FILEDESCRIPTOR_H

#include <cstddef>

namespace ft {

  // The descriptor of a file being received; the file must not exist yet.
  class FileDescriptor {
  public:
    FileDescriptor() : descriptor(-1) {}
    // Creates the name in an open folder exclusively with mode 0600, never
    // through a link; throws "open".
    FileDescriptor(int folder, const char* name);
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&& other);

    // One write call: the count written, which may be short.
    int write(const void* data, size_t length);
    void close();
    int fd() const { return descriptor; }

  private:
    int descriptor;
  };

}

#endif
