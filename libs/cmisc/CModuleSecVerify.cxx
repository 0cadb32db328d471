/*
 * Decides whether a connection may go on, from the server's identity and from whether its channel
 * is encrypted. verify reads the remembered record, checks identity and then encryption, and
 * either resumes the callback, throws, or keeps the callback pending while the window asks.
 * userAnswered finishes that question: a refusal closes the connection, an acceptance records the
 * answer and resumes. Both results, the do-not-warn flag and the callback carry over between the
 * two calls, so an answer has meaning only after a question.
 */
#include "libs/cmisc/CModuleSecVerify.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/LogWriter.h"
#include "lib2/qnutil/IdStore.h"
#include "libs/cmisc/KeyTexts.h"
#include "libs/cmisc/Messages.h"
#include "libs/rfb/ConnClose.h"
#include "libs/rfb/Security.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CSession.h"

#include <cstring>

namespace cmisc {

  namespace {
    plat::LogWriter vlog("CModuleSecVerify");
    MessageCatalogue messages;

    const int ardType = 30;

    plat::MBuf<unsigned char> identityOf(rfb::Security* security) {
      rfb::ByteRange id = security ? security->peerIdentity() : rfb::ByteRange{0, nullptr};
      return plat::MBuf<unsigned char>(id.bytes, static_cast<int>(id.length));
    }
  }

  CModuleSecVerify::CModuleSecVerify(vwr::CSession* session, qnutil::IdStore* store)
    : vwr::CModule(session), dlg(nullptr), store(store), callback(nullptr), identityResult(0),
      encryptionResult(0), rememberedType(0), doNotWarn(false), acceptedUnencrypted(false) {}

  CModuleSecVerify::~CModuleSecVerify() {}

  rfb::Security* CModuleSecVerify::security() {
    return session->conn ? session->conn->security() : nullptr;
  }

  plat::String CModuleSecVerify::serverName() {
    return plat::String(session->conn ? session->conn->peerEndpoint() : "");
  }

  void CModuleSecVerify::closeConnection(const rfb::ConnClose& reason) {
    if (session->conn) session->conn->close(reason);
  }

  plat::String CModuleSecVerify::extraName() {
    return plat::String(plat::DString(plat::DString::Fmt(), "%s/extra", serverName().get()).str());
  }

  // Byte 0 the number, byte 1 the flag, and a 16-bit number after them for
  // cipher suites. A record of another shape than the verifier writes reads
  // as absent.
  void CModuleSecVerify::readExtra() {
    rememberedType = 0;
    doNotWarn = false;
    plat::MBuf<unsigned char> record;
    if (!store || !store->get(extraName(), record)) return;
    int n = record.length();
    // Lengths 1, 2 and 4 are accepted; a single byte leaves the flag false. The record 00 01 01 04
    // reads as number 260 with the flag set.
    if (n == 0 || n == 3 || n > 4) return;
    rememberedType = record[0];
    if (n >= 2) doNotWarn = record[1] != 0;
    if (n == 4) rememberedType = (record[2] << 8) | record[3];
  }

  void CModuleSecVerify::writeExtra() {
    rfb::Security* sec = security();
    // doNotWarn must already hold its final value here. With the flag set, number 30 is written as
    // 1E 01 and number 260 as 00 01 01 04.
    rememberedType = sec ? sec->id() : 0;
    unsigned char record[4] = {0, static_cast<unsigned char>(doNotWarn ? 1 : 0), 0, 0};
    int length = 2;
    if (rememberedType >= 0 && rememberedType <= 255) {
      record[0] = static_cast<unsigned char>(rememberedType);
    } else if (rememberedType > 255 && rememberedType <= 65535) {
      length = 4;
      record[2] = static_cast<unsigned char>(rememberedType >> 8);
      record[3] = static_cast<unsigned char>(rememberedType);
    }
    // A number that fits in neither form is remembered as 0.
    storeSet(extraName(), plat::MBuf<unsigned char>(record, length));
  }

  // A store that cannot be written loses the answer, not the connection:
  // the user has already decided.
  void CModuleSecVerify::storeSet(const char* name, const plat::MBuf<unsigned char>& value) {
    if (!store) return;
    try {
      store->set(name, value);
    } catch (plat::Exception& e) {
      vlog.error("Cannot record %s: %s", name, e.str());
    }
  }

  int CModuleSecVerify::checkIdentity() {
    int verifyId = session->options.verifyId.getValue();
    // Zero skips the whole identity check, a configured idHash included.
    if (verifyId == 0) return IdMatch;
    rfb::Security* sec = security();
    plat::MBuf<unsigned char> identity = identityOf(sec);
    if (!identity.empty())
      keyHash.reset(new crypto::PublicKeyHash(identity.length(), identity.data()));
    else
      keyHash.reset();

    plat::MBuf<unsigned char> idHash;
    session->options.idHash.getData(idHash);
    // A configured hash settles the matter without a question: its 8 bytes must equal the start of
    // the key's digest, and a missing key or another length throws as well.
    if (!idHash.empty()) {
      if (keyHash && idHash.length() == 8 && keyHash->digest().length() >= 8 &&
          memcmp(idHash.data(), keyHash->digest().data(), 8) == 0)
        return IdMatch;
      throw rfb::BadIdException(LOC_TRANSLATE("cmisc_secverify_id_bad"));
    }

    // This type gets its own question until it has been accepted with the flag set; after that the
    // ordinary comparison below applies.
    if (sec && sec->id() == ardType && !(rememberedType == ardType && doNotWarn)) return IdArd;

    // An identity in the session's options takes precedence over the store's entry for this
    // server.
    plat::MBuf<unsigned char> known(session->options.identity);
    if (known.empty()) {
      bool found = store && store->get(serverName(), known);
      if (!found) {
        if (identity.empty() || verifyId == 1) return IdMatch;
        // The same identity stored under another name is reported as a duplicate, so the window
        // can show that name.
        matchingName = store ? store->findName(identity) : plat::String();
        return matchingName.get() ? IdDuplicate : IdUnknown;
      }
    }
    if (identity == known) return IdMatch;
    return identity.empty() ? IdGone : IdMismatch;
  }

  int CModuleSecVerify::checkEncryption() {
    rfb::Security* sec = security();
    if (sec && sec->isEncrypted()) return EncEncrypted;
    if ((sec && sec->id() == ardType) || !session->options.warnUnencrypted ||
        acceptedUnencrypted || doNotWarn)
      return EncAccepted;
    return EncAsk;
  }

  void CModuleSecVerify::verify(rfb::Connection*, rfb::SecVerifierCallback* cb) {
    callback = cb;
    // Callers were let in by the listener's own choice and address filter.
    if (session->incoming) {
      resume();
      return;
    }
    readExtra();
    rfb::Security* sec = security();
    // The flag holds only for the security number it was given for: if 30 was remembered and the
    // server now uses 2, it is dropped.
    if ((sec ? sec->id() : 0) != rememberedType) doNotWarn = false;

    identityResult = checkIdentity();
    if (identityResult != IdMatch) {
      // Once the session has been connected, a changed answer ends the attempt instead of raising
      // a question.
      if (session->connectedOnce)
        throw rfb::ConnClose(LOC_TRANSLATE("cmisc_secverify_reconnect_id_change"), "BadId", 1);
      doNotWarn = false;
    }
    encryptionResult = checkEncryption();
    if (encryptionResult == EncAsk && session->connectedOnce)
      throw rfb::ConnClose(LOC_TRANSLATE("cmisc_secverify_enc_bad"), "RefuseUnencrypted", 1);
    // An encrypted channel clears the flag, so a later unencrypted one is not let through by an
    // old answer in the record.
    if (encryptionResult == EncEncrypted) doNotWarn = false;

    if (identityResult == IdMatch && encryptionResult != EncAsk) {
      writeExtra();
      resume();
      return;
    }
    if (!dlg) throw plat::Exception("No SecurityDlg");
    KeyTexts key(keyHash.get());
    dlg->ask(identityResult, encryptionResult, key.signature, key.catchphrase, serverName(),
             matchingName);
  }

  void CModuleSecVerify::cancel(rfb::SecVerifierCallback* cb) {
    // A cancel for some other callback leaves the pending one in place.
    if (callback == cb) callback = nullptr;
  }

  void CModuleSecVerify::userAnswered(bool accept, bool warnNoMore) {
    if (!accept) {
      // When both identity and encryption were in question, the refusal is reported as one of
      // encryption.
      bool enc = encryptionResult == EncAsk;
      rfb::ConnClose refusal(LOC_TRANSLATE(enc ? "cmisc_secverify_enc_bad" : "cmisc_secverify_id_bad"),
                             enc ? "RefuseUnencrypted" : "BadId", 0);
      callback = nullptr;
      closeConnection(refusal);
      return;
    }
    plat::MBuf<unsigned char> identity = identityOf(security());
    plat::MBuf<unsigned char> idHash;
    session->options.idHash.getData(idHash);
    // Must come before the assignment below, which fills options.identity and would make this test
    // fail. An identity or hash given in the options is not copied to the store.
    if (session->options.identity.empty() && idHash.empty()) storeSet(serverName(), identity);
    // Later checks in this session compare against the accepted identity.
    session->options.identity = identity;
    doNotWarn = warnNoMore;
    writeExtra();
    acceptedUnencrypted = encryptionResult == EncAsk;
    resume();
  }

  void CModuleSecVerify::resume() {
    rfb::SecVerifierCallback* cb = callback;
    // Cleared before the call, so that each request is answered at most once and a new one made
    // from within verified is not wiped out.
    callback = nullptr;
    if (cb) cb->verified(session->conn.get());
  }

  void CModuleSecVerify::connectionChanged(vwr::CConn*, bool opened) {
    if (opened) return;
    callback = nullptr;
    // The consent given for an unencrypted channel is kept while the session still counts as
    // connected, and forgotten otherwise.
    if (!session->isConnected()) {
      acceptedUnencrypted = false;
      doNotWarn = false;
    }
  }

}
