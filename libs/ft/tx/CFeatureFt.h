#ifndef LIBS_FT_TX_CFEATUREFT_H
#define LIBS_FT_TX_CFEATUREFT_H

#include "libs/vwr/CFeature.h"

namespace cmisc { class CFeatureMsgBox; }

namespace ft {

  // "Ft": the connection option ShareFiles and one CModuleFt per session,
  // asking its questions through msgBox's boxes (none without it).
  class CFeatureFt : public vwr::CFeature {
  public:
    CFeatureFt(vwr::CFeatureMgr* manager, cmisc::CFeatureMsgBox* msgBox);
    void registerParameters(vwr::CConnOptions& options) override;
    void createModule(vwr::CSession* session) override;

  private:
    cmisc::CFeatureMsgBox* msgBox;
  };

}

#endif
