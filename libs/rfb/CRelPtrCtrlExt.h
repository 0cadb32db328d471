#ifndef LIBS_RFB_CRELPTRCTRLEXT_H
#define LIBS_RFB_CRELPTRCTRLEXT_H

#include "libs/rfb/Extension.h"

namespace rfbext {

  // "RelPtrCtrl": the server switches relative pointer mode; the events
  // themselves travel as "RelPtr" messages.
  class CRelPtrCtrlExt : public rfb::CExtension {
  public:
    class Callback {
    public:
      virtual void relativePointerMode(rfb::Connection* conn, bool on) = 0;
      virtual ~Callback() {}
    };

    explicit CRelPtrCtrlExt(Callback* callback) : callback(callback) {}
    const char* name() override { return "RelPtrCtrl"; }
    bool readMsg(rdr::InStream* is, rfb::Connection* conn) override;
    void peerExtension(rfb::Connection* conn, const char* name, bool on) override;

  private:
    Callback* callback;
  };

}

#endif
