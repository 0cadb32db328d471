#ifndef LIB1_IO_MSGIPC_H
#define LIB1_IO_MSGIPC_H

#include "lib1/io/Ipc.h"
#include "lib1/rdr/FramedInStream.h"
#include "lib1/rdr/FramedOutStream.h"

#include <map>
#include <string>

namespace io {

  // Named messages over an Ipc: each message is one framed message whose
  // payload starts with its name (a one-byte-length text), and incoming
  // messages go to the reader registered for that name.
  class MsgIpc : public IoAcceptor, public Ipc::Callback {
  public:
    class Reader {
    public:
      Reader() : channel(nullptr) {}
      // Leaves the channel it is registered with.
      virtual ~Reader();
      // Reads the fields from in; true when the message is consumed. A
      // BlockException makes the same call happen again from the name's
      // end when more data has arrived. What it leaves is skipped.
      virtual bool readMsg(const char* name, rdr::InStream* in, MsgIpc* ipc) = 0;
      virtual void readerRemoved(MsgIpc* ipc);

      MsgIpc* channel;
    };

    class Callback {
    public:
      virtual ~Callback() {}
      virtual void msgIpcClosed(MsgIpc* ipc) = 0;
    };

    // name must outlive the channel.
    MsgIpc(Callback* owner, const char* name, bool blocking = false, bool logDiscards = true);
    ~MsgIpc() override;

    void ioConnected(Io* io) override;

    // Replaces an earlier registration of the name.
    void addReader(const char* name, Reader* reader);
    void removeReader(Reader* reader);
    void removeReaderByName(const char* name);

    // Starts a message; the caller writes its fields and ends it with
    // endMsg(true).
    rdr::FramedOutStream* startMessage(const char* name);
    // Handles exactly one message, which must be expectedName (blocking
    // channels).
    void readMessage(const char* expectedName);
    // Ends the connection; the owner hears of it when tellOwner is set.
    void reset(bool tellOwner);
    // Hands the connection back without closing it.
    Io* detach();

    void ipcReadable(Ipc* ipc) override;
    void ipcClosed(Ipc* ipc) override;

    Ipc& getIpc() { return ipc; }

  private:
    enum Step { Idle, StartMsg, ReadName, DeliverMsg, SkipRest };
    typedef std::map<std::string, Reader*> Readers;

    bool runStep(bool waitForHeader);
    void repointStreams();
    void erase(Readers::iterator it);
    void releaseIfUnused(Reader* reader);

    Ipc ipc;
    Callback* owner;
    rdr::InStreamV4 in;
    rdr::OutStreamV4 out;
    Step step;
    Readers readers;
    Readers::iterator current;
    const char* expected;
    bool logDiscards;
  };

}

#endif
