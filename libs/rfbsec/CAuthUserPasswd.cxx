/*
 * Asks the user for the credentials the server wants and sends them in one message. The start data
 * says which of the two are wanted, the prompt answers through gotUserPasswd, and that call checks
 * that the outgoing direction is encrypted before it writes anything. The prompt pointer doubles
 * as state: it is non-null until the answer arrives.
 */
#include "libs/rfbsec/CAuthUserPasswd.h"

#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "libs/rfb/AuthMethods.h"
#include "libs/rfb/CCipher.h"
#include "libs/rfb/CConnection.h"
#include "libs/rfb/CMsgWriter.h"
#include "libs/rfb/CipherSuites.h"
#include "libs/rfb/ProtocolError.h"

#include <cstring>

namespace rfbsec {

  enum { msgAuthData = 24, fieldSize = 256 };

  // A suite that can encrypt is not enough: the outgoing level must be 1 now. Once CCipherRA4ne
  // has moved to level 2, this is false unless the transport itself is secure.
  bool outgoingProtected(rfb::CConnection* conn) {
    if (conn->ioFlags().count("secureTransport")) return true;
    rfb::CCipher* cipher = dynamic_cast<rfb::CCipher*>(conn->security());
    return cipher && rfb::cipherSuiteEncryptionBits(cipher->id()) > 0 &&
           cipher->cipherCore().outgoingLevel() == 1;
  }

  void requireOutgoingProtected(rfb::CConnection* conn) {
    if (!outgoingProtected(conn))
      throw rfb::ConnClose("The server asked for credentials over an unencrypted connection",
                           "RefuseUnencrypted", 1);
  }

  CAuthUserPasswd::CAuthUserPasswd(rfb::CConnection* conn, UserPasswdPrompt* prompt)
    : CAuth(rfb::authMethodUserPasswd, conn), prompt(prompt) {}

  CAuthUserPasswd::~CAuthUserPasswd() {
    // Still set means no answer came, so the prompt must drop its pointer to this object. This
    // also runs when start was never called.
    if (prompt) prompt->cancel(this);
  }

  void CAuthUserPasswd::start(rdr::InStream& data) {
    bool wantUser = data.readU8() != 0;
    bool wantPasswd = data.readU8() != 0;
    prompt->getUserPasswd(wantUser, wantPasswd, this);
  }

  bool CAuthUserPasswd::processMsg() {
    throw rfb::ProtocolError("unexpected UserPasswd msg");
  }

  // A field of 256 bytes: the text cut to 255 bytes, then zero bytes.
  static void writeField(rdr::OutStream* os, const char* text) {
    // At most 255 bytes are taken, so at least one zero ends the field: 5 characters are followed
    // by 251 zeros, and a null text gives 256.
    size_t length = text ? strnlen(text, fieldSize - 1) : 0;
    os->writeBytes(text, length);
    for (size_t i = length; i < fieldSize; i++) os->writeU8(0);
  }

  void CAuthUserPasswd::gotUserPasswd(const char* user, const char* passwd) {
    try {
      // Cleared first, so that the destructor does not cancel a prompt that has already answered,
      // even if a step below throws.
      prompt = nullptr;
      requireOutgoingProtected(conn);
      rfb::CMsgWriter* w = writer();
      w->startMsg(msgAuthData);
      writeField(w->outStream(), user);
      writeField(w->outStream(), passwd);
      w->endMsg(true);
      complete();
    } catch (plat::Exception& e) {
      if (conn->handleException(e)) throw;
    }
  }

  CAuthUserPasswdFactory::CAuthUserPasswdFactory(CAuthFactoryMgr* manager,
                                                 UserPasswdPrompt* prompt)
    : CAuthFactory(manager, rfb::authMethodUserPasswd), prompt(prompt) {}

  rfb::CAuth* CAuthUserPasswdFactory::create(int, rfb::Connection* conn) {
    return new CAuthUserPasswd(static_cast<rfb::CConnection*>(conn), prompt);
  }

}
