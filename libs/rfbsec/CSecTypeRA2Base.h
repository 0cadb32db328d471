#ifndef LIBS_RFBSEC_CSECTYPERA2BASE_H
#define LIBS_RFBSEC_CSECTYPERA2BASE_H

#include "libs/rfb/CSecType.h"
#include "libs/rfbsec/SecTypeRA2.h"

namespace rdr { class InStream; class OutStream; }

namespace rfbsec {

  // The frame of the RA2 family: the key exchange, the subclass's own step
  // inside the records, fresh keys for the re-keying numbers, and back to
  // the plain streams for the unencrypted ones.
  class CSecTypeRA2Base : public rfb::CSecType {
  public:
    rfb::ByteRange peerIdentity() override { return ra2.serverKey(); }
    bool processMsg() override;

  protected:
    CSecTypeRA2Base(int id, rfb::Connection* conn, crypto::RsaPrivateKeyGetter* keyGetter,
                    rfb::SecVerifier* verifier);

    // The step that follows the key exchange, run inside the records until
    // it answers true.
    virtual bool channelReady() = 0;

    rfb::Connection* conn;

  private:
    typedef bool (CSecTypeRA2Base::*State)();
    bool step();
    bool keyExchange();
    bool inChannel();
    bool sendNewNonce();
    bool readNewNonce();
    bool finish();

    SecTypeRA2 ra2;
    State state;
    rdr::InStream* in;
    rdr::OutStream* out;
    rdr::InStream* plainIn;
    rdr::OutStream* plainOut;
  };

}

#endif
