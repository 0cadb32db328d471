#ifndef LIBS_RFBSEC_CSECTYPECHECKEDPROMPT_H
#define LIBS_RFBSEC_CSECTYPECHECKEDPROMPT_H

#include "libs/rfb/SecVerifier.h"
#include "libs/rfbsec/CSecTypePrompting.h"

namespace rdr { class InStream; }

namespace rfbsec {

  // A type that reads the server's data, has the server checked, asks the
  // prompt and writes one answer. Without a verifier the check is skipped.
  class CSecTypeCheckedPrompt : public CSecTypePrompting, public rfb::SecVerifierCallback {
  public:
    ~CSecTypeCheckedPrompt() override;
    bool processMsg() override;
    void verified(rfb::Connection* conn) override;

  protected:
    CSecTypeCheckedPrompt(int id, rfb::Connection* conn, UserPasswdPrompt* prompt,
                          rfb::SecVerifier* verifier, bool wantUser);
    // Reads the whole of the server's data; may throw rdr::BlockException.
    virtual void readServerData(rdr::InStream* is) = 0;
    // Writes the answer from the credentials and forgets them.
    virtual void writeAnswer() = 0;

  private:
    rfb::SecVerifier* verifier;
    bool wantUser;
    enum { readData, waiting, identityConfirmed, done } state;
  };

}

#endif
