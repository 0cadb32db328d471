#ifndef LIBS_RFB_CPROTO_H
#define LIBS_RFB_CPROTO_H

#include "lib2/rfb/Rect.h"
#include "libs/rfb/Decoder.h"
#include "libs/rfb/Proto.h"

#include <map>
#include <memory>

namespace rdr { class InStreamV4; }

namespace rfb {

  class CConnection;
  class CMsgWriter;
  class CSecurity;
  class Cursor;
  class CursorWithAlpha;
  class CursorWithMask;

  // The client's protocol object: the readers of rectangles, colour maps,
  // bell and ServerInit, and the decoders of one connection. Subclasses
  // per version add the security stage, the dispatch and the writer.
  class CProto : public Proto {
  public:
    CProto(CConnection* conn, rdr::InStream* is);
    ~CProto() override;

    virtual void startSecurity() {}
    // Runs the security stage as far as the data allows.
    virtual bool processSecurityMsg() = 0;
    virtual bool processInitExtsMsg() { return processNormalMsg(); }
    virtual bool processServerInitMsg() { return processNormalMsg(); }
    // Runs steps until one unit of input is complete (true) or more data is
    // needed (false).
    virtual bool processNormalMsg() = 0;
    // Whether the input so far ends exactly after a whole message; false
    // where the version does not track it.
    virtual bool betweenMessages() const { return false; }
    virtual void authenticated() {}
    // RFB 5 security stage: the cipher's key exchange is complete, and the
    // authentication method has finished. Only the RFB 5 protocol object
    // has these states; other versions never reach them.
    virtual void cipherReady();
    virtual void authDone();
    // Whether the server offered this security type.
    virtual bool offered(int /*id*/) { return false; }
    // What protects the connection; null until chosen.
    virtual CSecurity* security() = 0;
    virtual CMsgWriter* writer() = 0;
    virtual void inStreamChanged() = 0;
    virtual void outStreamChanged() = 0;
    // The step the next run of the dispatch starts from.
    virtual void setState(Step step) { step_ = step; }
    void gotoState(Step step) override { setState(step); }

    // Throws "bad desktop size %dx%d" outside 1..32767 or above
    // _MaxDesktopArea pixels.
    static void checkDesktopSize(int width, int height);

    uint8_t securityFlags;

  protected:
    Step step_ = nullptr;

    // RFB 4 and 5, where each unit is one framed message: a run waits for a
    // message and reads its type with readType; a reader that sets no next
    // step ends the message, and what it left unread is skipped.
    void useFramedMessages(rdr::InStreamV4* framed, Step readType);
    bool runFramedMessages();
    // While true no framed message is read, not even one already arrived.
    virtual bool inputHeld() { return false; }
    bool awaitFramedMsg();
    bool endFramedMsg();

    // Message types 1, 2 and 3; false for any other.
    bool dispatchCommonMsg(int type);
    bool readRectHeader();
    bool readServerInit();

    CConnection* cconn;

  private:
    Decoder* decoder(int encoding);
    bool readRect();
    bool readCopyRect();
    bool readRectBody();
    bool readCursorPixels();
    bool readCursorMask();
    bool readAlphaCursorHeader();
    bool readAlphaCursorPixels();
    void handOverCursor(std::shared_ptr<Cursor> cursor);
    bool readColourMap();
    bool readBell();

    rdr::InStreamV4* framedIn = nullptr;
    Step readFramedType = nullptr;
    std::map<int, std::unique_ptr<Decoder>> decoders;
    DecoderBuffer decoderBuffer;
    Rect rect;
    int encoding;
    std::shared_ptr<CursorWithMask> cursor;
    std::shared_ptr<CursorWithAlpha> alphaCursor;
    int alphaCursorEncoding;
    rdr::ByteReader maskReader;
  };

}

#endif
