#ifndef LIBS_RFB_PROTO_H
#define LIBS_RFB_PROTO_H

#include "lib1/plat/String.h"
#include "lib1/rdr/ByteReader.h"

#include <cstdint>

namespace plat { class IntParameter; }
namespace rdr { class InStream; }

namespace rfb {

  class Connection;

  // MaxCutText: the longest clipboard text taken from the server, and the
  // longest local text the session reads to send.
  extern plat::IntParameter maxCutTextParam;

  // Readers of the server messages every version shares. Each reader is a
  // step of a resumable state machine: it reads what it needs, sets the
  // next step (none ends the unit) and returns true; when data runs short
  // it returns false or lets rdr::BlockException pass, having changed
  // nothing it would not redo, and runs again from the last checkpoint.
  class Proto {
  public:
    typedef bool (Proto::*Step)();

    Proto(Connection* conn, rdr::InStream* is);
    virtual ~Proto();
    Proto(const Proto&) = delete;
    Proto& operator=(const Proto&) = delete;

    // Whether a sync message may be sent now.
    virtual bool canSync() { return false; }
    virtual void gotoState(Step step) = 0;

    int messageType() const { return msgType; }
    rdr::InStream* inStream() const { return is; }

  protected:
    // A step of a subclass, for gotoState.
    template <class T> static Step step(bool (T::*fn)()) { return static_cast<Step>(fn); }

    bool readServerCutText();
    bool readClose();
    bool readSync();
    bool readExtEnable();
    bool readExtMsg();

    rdr::ByteReader byteReader;
    Connection* conn;
    rdr::InStream* is;
    int msgType;
    int maxCutText;

  private:
    bool readCutTextBody();
    bool skipCutText();

    uint32_t cutTextLeft;
    uint32_t cutTextLength;
    // The name of the extension message being read, kept across runs.
    plat::String extMsgName;
  };

}

#endif
