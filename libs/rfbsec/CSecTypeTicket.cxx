/*
 * Sends a configured ticket to the server in place of credentials. The factory takes its protocol
 * numbers only if a ticket is present when it is built. Each connection object then takes its own
 * copy, checks the layout before anything is sent, and writes it once from channelReady.
 */
#include "libs/rfbsec/CSecTypeTicket.h"

#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/OutStream.h"
#include "libs/rfb/Connection.h"
#include "libs/rfb/SecTypes.h"
#include "libs/rfbsec/Messages.h"

namespace rfbsec {

  namespace {
    // Variables in one file are initialised in order of definition, so the texts are registered
    // before the parameter below is built with its key.
    const bool messages = (initMessages(), true);

    // head, 8 fixed bytes, named fields up to a 0, tail; nothing after.
    bool wellFormed(const plat::MBuf<unsigned char>& t) {
      if (t.empty()) return false;
      // The smallest accepted ticket is 12 bytes: a zero head length, 8 fixed bytes, the ending 0
      // and a two-byte tail length of 0. A field with a 3-byte name and a 5-byte value adds 1 + 3
      // + 4 + 5 = 13.
      rdr::MemInStream is(t.data(), static_cast<size_t>(t.length()));
      try {
        is.skip(is.readU8());
        is.skip(8);
        while (size_t nameLength = is.readU8()) {
          is.skip(nameLength);
          is.skip(is.readU32());
        }
        is.skip(is.readU16());
      } catch (rdr::EndOfStream&) {
        return false;
      }
      return is.avail() == 0;
    }
  }

  plat::BinaryParameter ticket("Ticket", plat::TextKey("rfbsec_param_csecurityticket"), 0,
                               nullptr, nullptr, true, true);

  bool ticketConfigured() { return ticket.length() != 0; }

  CSecTypeTicket::CSecTypeTicket(int id, rfb::Connection* conn,
                                 crypto::RsaPrivateKeyGetter* keyGetter,
                                 rfb::SecVerifier* verifier)
    : CSecTypeRA2Base(id, conn, keyGetter, verifier) {
    ticket.getData(value);
    value.setWipe(true);
    if (!wellFormed(value)) throw plat::Exception("The supplied ticket is invalid");
  }

  bool CSecTypeTicket::channelReady() {
    rdr::OutStream* os = conn->getOutStream();
    // No length goes before the ticket; its inner lengths mark where it ends.
    os->writeBytes(value.data(), static_cast<size_t>(value.length()));
    os->flush();
    value.clear();
    return true;
  }

  CSecTypeTicketFactory::CSecTypeTicketFactory(CSecTypeFactoryMgr* manager,
                                               crypto::RsaPrivateKeyGetter* keyGetter,
                                               rfb::SecVerifier* verifier)
    : CSecTypeFactory(manager, ticketConfigured() ? rfb::secTypeTicket : 0,
                      ticketConfigured() ? rfb::secTypeTicketne : 0),
      keyGetter(keyGetter), verifier(verifier) {
    if (!verifier) throw rfb::BadIdException("Ticket needs an identity check for the server");
  }

  std::unique_ptr<rfb::CSecType> CSecTypeTicketFactory::create(int type, rfb::Connection* conn) {
    // The parameter is read again here, so a ticket emptied since registration makes this throw.
    return std::unique_ptr<rfb::CSecType>(new CSecTypeTicket(type, conn, keyGetter, verifier));
  }

}
