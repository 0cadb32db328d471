#ifndef LIBS_RFB_CMSGWRITER_H
#define LIBS_RFB_CMSGWRITER_H

#include "lib2/rfb/Rect.h"
#include "libs/rfb/InputHandler.h"
#include "libs/rfb/MsgWriter.h"

#include <vector>

namespace rfb {

  class CConnection;
  class PixelFormat;

  // The client's messages, in the form of the version in use, and the last
  // link of the session's input chain.
  class CMsgWriter : public MsgWriter, public InputHandler {
  public:
    CMsgWriter(CConnection* conn, rdr::OutStream* os);

    virtual void writeClientInit(bool shared) = 0;
    virtual void writeSetPixelFormat(const PixelFormat& pf);
    virtual void writeSetEncodings(int count, const int* encodings);
    // SetEncodings with the decoders' order for the preferred encoding and
    // the pseudo-encodings the connection asks for.
    virtual void setPreferredEncoding(int encoding);
    // SetEncodings naming this encoding as the only one for pixels, so that
    // a server cannot pick another for any rectangle; the pseudo-encodings
    // stay.
    void setOnlyEncoding(int encoding);
    // With the format-change flag set, RFB 3 writes nothing.
    virtual void writeFramebufferUpdateRequest(const Rect& r, bool incremental,
                                               bool formatChange) = 0;

    void keyEvent(uint32_t keysym, bool down) override;
    // An absolute position is clamped into the framebuffer; a relative one
    // travels in the "RelPtr" extension message.
    void pointerEvent(const Point& pos, int buttonMask, bool relative) override;
    void clientCutText(int length, const char* text) override;

  protected:
    CConnection* cconn;

  private:
    // Adds the pseudo-encodings the connection asks for and writes the list.
    void writeEncodingsWithPseudo(std::vector<int>& list);
  };

}

#endif
