#ifndef LIBS_RFB_MSGWRITER_H
#define LIBS_RFB_MSGWRITER_H

#include <cstdint>

namespace rdr { class OutStream; }

namespace rfb {

  class ConnClose;
  class Connection;

  // Writes the messages both sides share: extensions, close and sync. Each
  // message is begun with startMsg and finished with endMsg.
  class MsgWriter {
  public:
    MsgWriter(Connection* conn, rdr::OutStream* os) : conn(conn), os(os) {}
    virtual ~MsgWriter() {}
    MsgWriter(const MsgWriter&) = delete;
    MsgWriter& operator=(const MsgWriter&) = delete;

    virtual void writeExtensionEnable(const char* name, bool on);
    // Starts an extension message; the caller writes the body to the
    // returned stream and calls endMsg(true).
    virtual rdr::OutStream* beginExtensionMsg(const char* name);
    // Bytes an extension message may carry now without blocking.
    virtual int extensionSpace(const char* name);
    virtual void writeClose(const ConnClose& reason);
    virtual void writeSync(uint32_t id, bool reply);
    virtual void startMsg(int type) = 0;
    virtual void endMsg(bool flush) = 0;

    // Flushes without ending a message.
    void flush();
    Connection* connection() const { return conn; }
    rdr::OutStream* outStream() const { return os; }

  protected:
    Connection* conn;
    rdr::OutStream* os;
  };

}

#endif
