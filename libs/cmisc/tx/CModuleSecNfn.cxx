/*
 * Tells the user, by a strip in the session window, whether the connection is encrypted. When the
 * connection is ready, initDone turns the security layer's key size into a texture and a text and
 * hands both to a new strip, with the timeout from the options. Later window changes reach that
 * strip through layoutChanged, which does nothing as long as no strip has been made.
 */
#include "libs/cmisc/tx/CModuleSecNfn.h"

#include "lib1/loc/Format.h"
#include "lib1/loc/Localize.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/String.h"
#include "libs/cmisc/Messages.h"
#include "libs/cmisc/tx/SecurityNotification.h"
#include "libs/rfb/Security.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  namespace {
    plat::LogWriter vlog("CModuleSecNfn");
    MessageCatalogue messages;
  }

  CModuleSecNfn::CModuleSecNfn(vwr::CSession* session) : vwr::CModule(session) {}

  CModuleSecNfn::~CModuleSecNfn() {}

  const char* CModuleSecNfn::texture(int keyBits) {
    return keyBits ? "StripesTileGreen" : "StripesTileRed";
  }

  plat::String CModuleSecNfn::text(int keyBits) {
    if (!keyBits) return plat::String(LOC_TRANSLATE("cmisc_secnfn_unencrypted"));
    loc::FormatArg arg(keyBits);
    return loc::formatText(LOC_TRANSLATE_RAW("cmisc_secnfn_encrypted"), &arg);
  }

  void CModuleSecNfn::initDone() {
    // A reconnection does not show the strip again.
    if (session->connectedOnce) return;
    int timeout = session->options.securityNotificationTimeout.getValue();
    // A timeout of zero or less turns the notice off: no strip is made.
    if (timeout <= 0) return;
    TXWindow* topLevel = session->desktop ? session->desktop->getTopLevelWindow() : nullptr;
    if (!topLevel) return;
    banner.reset();
    banner.reset(new SecurityNotification(topLevel));
    rfb::Security* security = session->conn ? session->conn->security() : nullptr;
    // A missing connection or security object counts as 0 bits and so reads as unencrypted; 128
    // bits give the green texture and a text with 128 filled in.
    int bits = security ? security->keyBits() : 0;
    plat::String shown = text(bits);
    vlog.info("Notice: %s", shown.get());
    banner->setText(texture(bits), shown.get(), timeout);
  }

  void CModuleSecNfn::layoutChanged() {
    if (!banner) return;
    // The strip takes the window's new width before the hider places it.
    banner->layout();
    banner->hider.updatePosition();
  }

}
