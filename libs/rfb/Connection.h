#ifndef LIBS_RFB_CONNECTION_H
#define LIBS_RFB_CONNECTION_H

#include "lib1/io/Io.h"
#include "lib1/io/IoAcceptor.h"
#include "lib1/plat/String.h"
#include "lib1/plat/Timer.h"
#include "lib2/rfb/PixelFormat.h"
#include "libs/rfb/ConnClose.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace rdr { class InStream; class OutStream; }

namespace rfb {

  class CProto;
  class ConnCallback;
  class Extension;
  class MsgWriter;

  // One RFB connection over an io::Io: the version in use, the strings on
  // the wire in its character set, and the close path.
  class Connection : public io::IoAcceptor, public plat::Timer::Callback {
  public:
    explicit Connection(ConnCallback* callback);
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Keeps the io and its streams; sets the stream time-out.
    void ioConnected(io::Io* io) override;

    // Stores the reason and throws a copy of it.
    virtual void close(const ConnClose& reason);
    // Pauses (true) or resumes the reading of messages.
    virtual void suspendMsgs(bool suspend);
    // The protocol object's writer once messages may be written, else null.
    virtual MsgWriter* writer() { return nullptr; }
    // The protocol object's writer in any state.
    virtual MsgWriter* protoWriter() { return nullptr; }
    virtual const io::Io::Flags& ioFlags();
    virtual CProto* proto() { return nullptr; }
    // Pass the connection's current streams to the protocol object; called
    // again whenever a security layer replaces them.
    virtual void inStreamChanged() {}
    virtual void outStreamChanged() {}
    virtual void initExtsDone() {}

    // The highest version to offer, "major.minor"; null or "" mean 5.0.
    // Throws plat::BadInt for an unreadable number and refuses a major
    // version no protocol object speaks (not 3, 4 or 5).
    void setMaxProtocolVersion(const char* text);
    // Between authentication and ClientInit: every attached extension's
    // initialisation phase.
    void startInitExts();
    void extensionReady(Extension* ext);
    // Attaches (on) or detaches an extension; in the normal phase the peer
    // hears of it.
    void enableExtension(Extension* ext, bool on);
    Extension* findExtension(const char* name);
    // Whether the peer has announced the name and not withdrawn it.
    bool hasPeerExtension(const char* name) const { return name && peerExtensions.count(name); }
    void notifyWriteReady();
    void notifyInitDone();
    // From the message readers.
    void peerExtensionEnabled(const char* name, bool on);
    bool readExtensionMsg(const char* name, rdr::InStream* in);
    void handleSync(uint32_t id, bool reply);

    // Keep-alive syncs from version 4.0 on; seconds, 0 switches it off.
    void setKeepAliveInterval(int seconds);
    // 0: no reply is awaited.
    void setKeepAliveResponseTimeout(int seconds);
    void startKeepAlive();
    bool timerExpired(plat::Timer* timer) override;
    plat::Timer* keepAliveTimer() { return &keepAlive; }
    plat::Timer* replyTimer() { return &keepAliveReply; }

    // The peer refused or closed.
    void closeByPeer(const ConnClose& reason);
    // For catch blocks around connection work: closes with the exception
    // and returns false; inside processMsg returns true so that the caller
    // rethrows to processMsg's caller.
    bool handleException(const plat::Exception& e);

    // Throws ProtocolError "bad pixel format: %s" unless pf can be used.
    static void checkPixelFormat(const PixelFormat& pf);

    // Strings on the wire: Latin-1 before 4.1 unless Utf8WireAlways is set.
    // A converted result lives in the conversion buffer until the next
    // conversion.
    const char* toWireCharset(const char* text);
    const char* fromWireCharset(const char* text, bool validate);
    const char* sanitiseUtf8(const char* text);
    // One-byte length; longer text is cut to 255 bytes.
    void writeString(rdr::OutStream* os, const char* text);
    plat::String readString(rdr::InStream* is);
    plat::String readLongString(rdr::InStream* is, uint32_t maxLength);
    // Clipboard text: the same rule under Utf8CutTextAlways.
    const char* cutTextToWire(int* length, const char* bytes);
    const char* cutTextFromWire(int* length, const char* bytes);

    void serverCutText(int length, const char* text);

    int majorVersion() const { return major; }
    int minorVersion() const { return minor; }
    void setVersion(int maj, int min) { major = maj; minor = min; }
    int serverMajorVersion() const { return serverMajor; }
    int serverMinorVersion() const { return serverMinor; }
    int sentMajorVersion() const { return sentMajor; }
    int sentMinorVersion() const { return sentMinor; }
    bool isVersion(int maj, int min) const { return major == maj && minor == min; }
    // At most 4.0: the versions whose strings travel in Latin-1.
    bool beforeV41() const { return major < 4 || (major == 4 && minor == 0); }

    int width() const { return fbWidth; }
    int height() const { return fbHeight; }
    const char* desktopName() const { return name.get(); }
    const PixelFormat& pixelFormat() const { return pf; }
    const ConnClose& closeReason() const { return reason; }
    ConnCallback* callback() const { return cb; }
    io::Io* getIo() const { return io; }
    rdr::InStream* getInStream() const { return is; }
    rdr::OutStream* getOutStream() const { return os; }
    // For security layers that stack record streams on the transport; they
    // tell the connection through inStreamChanged and outStreamChanged.
    void setInStream(rdr::InStream* stream) { is = stream; }
    void setOutStream(rdr::OutStream* stream) { os = stream; }

    bool useCopyRect;
    bool useCursor;
    bool useDesktopSize;
    // The protocol object replaced an unusual version by a standard one.
    bool nonStandard;
    std::vector<int> peerEncodings;

  protected:
    // Reads the 12-byte version line into the server version.
    void readVersionLine();
    // Writes "RFB %03d.%03d\n" with the version and records it as sent.
    void writeVersion();

    int major, minor;
    int serverMajor, serverMinor;
    int sentMajor, sentMinor;
    int fbWidth, fbHeight;
    plat::String name;
    ConnCallback* cb;
    io::Io* io;
    rdr::InStream* is;
    rdr::OutStream* os;
    ConnClose reason;
    PixelFormat pf;
    bool inProcessMsg;

  private:
    void setExtensionState(Extension* ext, bool on);
    bool findAttached(Extension* ext) const;
    // Secrets may pass through, so earlier contents are wiped.
    void setConverted(plat::String&& text);
    plat::String converted;
    int keepAliveInterval;
    int keepAliveResponseTimeout;
    plat::Timer keepAlive;
    plat::Timer keepAliveReply;
    // Not owned; the flag: ready in the initialisation phase.
    std::vector<std::pair<Extension*, bool>> extensions;
    enum { extsNotStarted, extsRunning, extsDone } extPhase;
    std::set<std::string> peerExtensions;
  };

}

#endif
