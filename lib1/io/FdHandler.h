#ifndef LIB1_IO_FDHANDLER_H
#define LIB1_IO_FDHANDLER_H

namespace io {

  // Receives the events of one descriptor from the thread's dispatcher.
  class FdHandler {
  public:
    explicit FdHandler(int fd = -1) : fd(fd) {}
    virtual ~FdHandler() {}

    // Readable, an exceptional condition, or marked readable.
    virtual void processReadable() = 0;
    virtual void processWritable() {}
    virtual void processError(int) {}
    virtual void processPending() {}
    // The dispatcher is going away while this handler is registered.
    virtual void fdManagerDestroyed() {}

    int fd;
  };

}

#endif
