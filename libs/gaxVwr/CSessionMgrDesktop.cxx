#include "libs/gaxVwr/CSessionMgrDesktop.h"

#include "libs/chat/CFeatureChat.h"
#include "libs/cmisc/CFeatureCtrlComms.h"
#include "libs/cmisc/CFeatureFileOptions.h"
#include "libs/cmisc/CFeatureSaveConn.h"
#include "libs/cmisc/CFeatureVirtualMedia.h"
#include "libs/cmisc/CModuleOptionsDlg.h"
#include "libs/cmisc/CModuleTcpConnect.h"
#include "libs/cmisc/Messages.h"
#include "libs/gaxVwr/CFeatureGaxCommon.h"
#include "libs/gaxVwr/CFeatureListenMode.h"
#include "libs/gaxVwr/CFeatureMiscAliases.h"
#include "libs/gaxVwr/Messages.h"
#include "libs/ft/tx/CFeatureFt.h"
#include "libs/print/CFeaturePrint.h"
#include "libs/print/MessageCatalogue.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/zeroconf/CModuleZeroconf.h"

namespace gaxVwr {

  namespace {
    const bool translationsRegistered =
      (cmisc::registerTranslations(), registerTranslations(), true);
    print::MessageCatalogue printCatalogue;
  }

  CSessionMgrDesktop::CSessionMgrDesktop(vwr::CConnOptions* options, Callback* callback)
    : CSessionMgr(options, callback) {
    // Features are owned by the manager from their construction on, so one
    // that throws leaves the earlier ones to the manager's destructor.
    new cmisc::CFeatureTcpConnect(this);
    new cmisc::CFeatureOptionsDlg(this);
    new cmisc::CFeatureSaveConn(this);
    new CFeatureGaxCommon(this);
    new zeroconf::CFeatureZeroconf(this);
    new print::CFeaturePrint(this);
    new ft::CFeatureFt(this);
    new cmisc::CFeatureVirtualMedia(this);
    new chat::CFeatureChat(this);
    new cmisc::CFeatureCtrlComms(this);
    new CFeatureMiscAliases(this);
    new CFeatureListenMode(this, &listenerChildIo, &optionWords);
    new cmisc::CFeatureFileOptions(this);
    enableAll(true);
    registerParameters(*options);
  }

  CSessionMgrDesktop::~CSessionMgrDesktop() {}

}
