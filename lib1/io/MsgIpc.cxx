/*
 * Carries named messages over an Ipc connection and hands each incoming one to the reader
 * registered under its name. runStep moves a small state machine through one message: open the
 * frame, read the name, let the reader take the body, skip what is left. ipcReadable drives it as
 * data arrives, readMessage until one message is done. Both step and current are shared with the
 * registration methods, which may be called while a message is being delivered.
 */
#include "lib1/io/MsgIpc.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace io {

  MsgIpc::Reader::~Reader() {
    if (channel) channel->removeReader(this);
  }

  // The reader may since have been added to another channel, whose pointer must survive.
  void MsgIpc::Reader::readerRemoved(MsgIpc* ipc) {
    if (channel == ipc) channel = nullptr;
  }

  MsgIpc::MsgIpc(Callback* owner_, const char* name, bool blocking, bool logDiscards_)
    : ipc(name, this, blocking), owner(owner_), in(nullptr), out(ipc.getOut()), step(StartMsg),
      current(readers.end()), expected(nullptr), logDiscards(logDiscards_) {}

  MsgIpc::~MsgIpc() {
    std::vector<Reader*> told;
    // A reader registered under two names appears twice here but is told once.
    for (auto& entry : readers) {
      if (std::find(told.begin(), told.end(), entry.second) == told.end())
        told.push_back(entry.second);
    }
    // Emptied before the calls below, so a reader calling back into removeReader finds no entry to
    // erase.
    readers.clear();
    current = readers.end();
    for (Reader* r : told) r->readerRemoved(this);
  }

  void MsgIpc::repointStreams() {
    in.setUnderlying(ipc.getIn());
    out.setUnderlying(ipc.getOut());
  }

  void MsgIpc::ioConnected(Io* io) {
    ipc.ioConnected(io);
    repointStreams();
    step = StartMsg;
  }

  void MsgIpc::addReader(const char* name, Reader* reader) {
    Readers::iterator it = readers.find(name);
    if (it != readers.end()) {
      Reader* old = it->second;
      // The old reader may already have taken part of the body, so the new one starts with the
      // next message.
      if (it == current && step == DeliverMsg) step = SkipRest;
      it->second = reader;
      releaseIfUnused(old);
    } else {
      readers.emplace(name, reader);
    }
    reader->channel = this;
  }

  void MsgIpc::erase(Readers::iterator it) {
    if (it == current) {
      if (step == DeliverMsg) step = SkipRest;
      current = readers.end();
    }
    readers.erase(it);
  }

  // A reader with no name left here forgets the channel, so that its
  // destructor does not reach a channel that may be gone by then.
  void MsgIpc::releaseIfUnused(Reader* reader) {
    for (auto& entry : readers)
      if (entry.second == reader) return;
    if (reader->channel == this) reader->channel = nullptr;
  }

  void MsgIpc::removeReader(Reader* reader) {
    for (auto it = readers.begin(); it != readers.end();) {
      // Taken first, because erase invalidates the iterator it is given.
      auto next = std::next(it);
      if (it->second == reader) erase(it);
      it = next;
    }
    releaseIfUnused(reader);
  }

  void MsgIpc::removeReaderByName(const char* name) {
    Readers::iterator it = readers.find(name);
    if (it == readers.end()) return;
    Reader* reader = it->second;
    erase(it);
    releaseIfUnused(reader);
  }

  rdr::FramedOutStream* MsgIpc::startMessage(const char* name) {
    if (logDiscards && !ipc.getIo()) ipcLog.debug("%s: Discarding message '%s'", ipc.getName(), name);
    out.startMsg();
    out.writeString8(name);
    return &out;
  }

  // Returns true when a step was completed and false when it cannot go on for now. A known name
  // takes four completed steps, StartMsg, ReadName, DeliverMsg and SkipRest; an unknown one
  // bypasses DeliverMsg and takes three.
  bool MsgIpc::runStep(bool waitForHeader) {
    switch (step) {
    case Idle:
      return false;
    case StartMsg:
      if (!in.startMsg(waitForHeader)) return false;
      step = ReadName;
      return true;
    case ReadName: {
      char name[256];
      in.readString8Into(name);
      if (expected && strcmp(expected, name) != 0)
        throw plat::ExceptionFmt("MsgIpc: expected message %s, got %s", expected, name);
      current = readers.find(name);
      if (current == readers.end()) {
        ipcLog.info("%s: Bad msg name '%s'", ipc.getName(), name);
        step = SkipRest;
      } else {
        step = DeliverMsg;
      }
      return true;
    }
    case DeliverMsg:
      if (!current->second->readMsg(current->first.c_str(), &in, this)) return false;
      // The reader may have reset the channel or removed itself.
      if (step == DeliverMsg) step = SkipRest;
      return true;
    case SkipRest:
      in.skipMsg();
      in.endMsg();
      current = readers.end();
      step = StartMsg;
      return true;
    }
    return false;
  }

  void MsgIpc::ipcReadable(Ipc*) {
    while (ipc.getIn()) {
      try {
        if (!runStep(false)) break;
      } catch (rdr::BlockException&) {
        break;
      }
      in.setCheckpoint();
    }
  }

  void MsgIpc::readMessage(const char* expectedName) {
    // Also refuses a call from inside a reader, where step is DeliverMsg.
    if (step != StartMsg) throw plat::Exception("MsgIpc::readMessage: not in state startMsg");
    expected = expectedName;
    try {
      do {
        if (runStep(true)) in.setCheckpoint();
      } while (step != StartMsg && step != Idle);
    } catch (plat::Exception& e) {
      ipcLog.info("%s: %s", ipc.getName(), e.str());
      // Dropping the rest of the failed message lets the next read begin at a frame boundary.
      if (in.inMsg()) {
        try {
          in.skipMsg();
          in.endMsg();
        } catch (plat::Exception& e2) {
          ipcLog.error("%s: skip error: %s", ipc.getName(), e2.str());
        }
      }
      step = StartMsg;
      current = readers.end();
      // Left set, it would make ipcReadable reject messages of other names.
      expected = nullptr;
      throw;
    }
    expected = nullptr;
  }

  void MsgIpc::reset(bool tellOwner) {
    ipc.close();
    repointStreams();
    // runStep does nothing in Idle until ioConnected sets StartMsg again.
    step = Idle;
    current = readers.end();
    if (tellOwner && owner) owner->msgIpcClosed(this);
  }

  Io* MsgIpc::detach() {
    // Done before ipc.detach, while in still has the connection's stream to read from.
    if (in.inMsg()) {
      try {
        in.skipMsg();
        in.endMsg();
      } catch (rdr::BlockException&) {
        // The rest has not arrived; it stays with the connection.
      }
    }
    Io* io = ipc.detach();
    repointStreams();
    step = Idle;
    current = readers.end();
    return io;
  }

  // Unlike reset, this leaves step alone; ioConnected sets it for the next connection.
  void MsgIpc::ipcClosed(Ipc*) {
    repointStreams();
    if (owner) owner->msgIpcClosed(this);
  }

}
