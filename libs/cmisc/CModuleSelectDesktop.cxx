/*
 * Sends the SelectDesktop option's value to the server as an extension message once authentication
 * has succeeded. The feature registers the option, empty by default, and the session's module
 * reads it at that moment, so a value set later has no effect on that connection.
 */
#include "libs/cmisc/CModuleSelectDesktop.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/rdr/OutStream.h"
#include "libs/rfb/MsgWriter.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  namespace {
    // Names both the option and the message on the wire, so changing it changes the protocol too.
    const char* const parameterName = "SelectDesktop";
  }

  void CFeatureSelectDesktop::registerParameters(vwr::CConnOptions& options) {
    options.addStringParameter(parameterName, "cmisc_selectdesktop_param", "", 0);
  }

  void CFeatureSelectDesktop::createModule(vwr::CSession* session) {
    addModule(new CModuleSelectDesktop(session), true);
  }

  void CModuleSelectDesktop::authSuccess() {
    plat::StringParameter* desktop = session->options.getStringParameter(parameterName);
    const char* value = desktop ? desktop->getValueText() : nullptr;
    vwr::CConn* conn = session->conn.get();
    if (!value || !*value || !conn || !conn->protoWriter())
      return;
    rfb::MsgWriter* writer = conn->protoWriter();
    rdr::OutStream* os = writer->beginExtensionMsg(parameterName);
    conn->writeString(os, value);
    writer->endMsg(true);
  }

}
