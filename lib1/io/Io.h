#ifndef LIB1_IO_IO_H
#define LIB1_IO_IO_H

#include <set>
#include <string>

namespace rdr {
  class InStream;
  class OutStream;
}

namespace io {

  class FdIo;
  class Io;
  class TcpIo;

  // Receives the events of one connection.
  class IoHandler {
  public:
    virtual ~IoHandler() {}
    virtual void ioReadable(Io* io) = 0;
    virtual void ioWritable(Io*) {}
    // The connection has shut down and is about to delete itself.
    virtual void ioShutdown(Io*) {}
  };

  // One connection: a stream pair, flag texts ("incoming", "requiresQuery",
  // "secureTransport") and one handler for its events.
  class Io {
  public:
    typedef std::set<std::string> Flags;

    virtual ~Io() {}

    // Null detaches.
    virtual void setHandler(IoHandler* handler, bool wantRead) = 0;
    // Closes, optionally after writing out buffered output, and deletes the
    // object once done; the caller must not use it afterwards.
    virtual void shutdown(bool flush, bool tellHandler) = 0;
    // A readable callback on the next pass although the descriptor is not
    // readable (input is already buffered).
    virtual void markReadable();

    virtual FdIo* asFdIo() { return nullptr; }
    virtual TcpIo* asTcpIo() { return nullptr; }
    virtual Io* asOtherIo() { return nullptr; }

    virtual const char* displayName() = 0;
    virtual const char* peerEndpoint() = 0;
    virtual const char* resolvedPeerEndpoint() { return peerEndpoint(); }
    virtual const char* peerAddress() = 0;
    virtual const char* myEndpoint() = 0;
    virtual void setTimeout(int ms) = 0;

    bool hasFlag(const char* flag) const { return flags.count(flag) != 0; }

    rdr::InStream* inStream = nullptr;
    rdr::OutStream* outStream = nullptr;
    Flags flags;
  };

  // A flag set on a stream: a count byte, then each flag as a one-byte-
  // length text in ascending order.
  void writeFlags(rdr::OutStream& out, const Io::Flags& flags);
  void readFlags(rdr::InStream& in, Io::Flags& flags);

}

#endif
