#ifndef LIBS_RFBSEC_CSECTYPETICKET_H
#define LIBS_RFBSEC_CSECTYPETICKET_H

#include "lib1/plat/ConfigParameter.h"
#include "libs/rfbsec/CSecTypeFactoryMgr.h"
#include "libs/rfbsec/CSecTypeRA2Base.h"

namespace rfbsec {

  // An opaque ticket from an issuing authority. Secret: it never appears in
  // logs, listings or connection files.
  extern plat::BinaryParameter ticket;
  bool ticketConfigured();

  // The RA2 frame carrying the configured ticket instead of credentials;
  // number 9 stays encrypted, 10 returns to plain.
  class CSecTypeTicket : public CSecTypeRA2Base {
  public:
    // Throws "The supplied ticket is invalid" for a malformed ticket.
    CSecTypeTicket(int id, rfb::Connection* conn, crypto::RsaPrivateKeyGetter* keyGetter,
                   rfb::SecVerifier* verifier);

  protected:
    bool channelReady() override;

  private:
    plat::MBuf<unsigned char> value;
  };

  // Registers 9 and 10 only when Ticket holds a value as it is built.
  class CSecTypeTicketFactory : public CSecTypeFactory {
  public:
    // Throws without a verifier.
    CSecTypeTicketFactory(CSecTypeFactoryMgr* manager, crypto::RsaPrivateKeyGetter* keyGetter,
                          rfb::SecVerifier* verifier);
    std::unique_ptr<rfb::CSecType> create(int type, rfb::Connection* conn) override;

  private:
    crypto::RsaPrivateKeyGetter* keyGetter;
    rfb::SecVerifier* verifier;
  };

}

#endif
