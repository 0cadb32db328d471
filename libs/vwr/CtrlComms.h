#ifndef LIBS_VWR_CTRLCOMMS_H
#define LIBS_VWR_CTRLCOMMS_H

#include "lib1/io/IoAcceptor.h"
#include "lib1/io/MsgIpc.h"
#include "lib2/rfb/Rect.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rfb { class InputHandler; }

namespace vwr {

  class CtrlCommsConn;

  // The viewer's end of the control channel: another process of the same
  // user sends "pointer" and "key" messages, which enter the session's
  // input chain at its head as if they came from the desktop window. The
  // viewer never answers.
  class CtrlComms : public io::IoAcceptor, public io::MsgIpc::Reader {
  public:
    // What the viewer writes first on every accepted connection.
    static const uint32_t greeting = 0x7EDB0D04;

    // desktopSize is read at every "pointer" message: negative coordinates
    // count back from the right and bottom edges.
    CtrlComms(rfb::InputHandler* target, const rfb::Point& desktopSize);
    ~CtrlComms() override;
    CtrlComms(const CtrlComms&) = delete;
    CtrlComms& operator=(const CtrlComms&) = delete;

    // Every open connection and every later one gets the reader too.
    void addReader(const char* name, io::MsgIpc::Reader* reader);
    void removeReaderByName(const char* name);

    // A connection that has had its greeting.
    void ioConnected(io::Io* io) override;
    bool readMsg(const char* name, rdr::InStream* in, io::MsgIpc* channel) override;

    size_t connectionCount() const { return conns.size(); }

  private:
    friend class CtrlCommsConn;
    typedef std::map<std::string, io::MsgIpc::Reader*> Readers;

    rfb::InputHandler* target;
    const rfb::Point& desktopSize;
    Readers readers;
    std::vector<CtrlCommsConn*> conns;
  };

}

#endif
