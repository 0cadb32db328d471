#ifndef LIBS_CHAT_CFEATURECHAT_H
#define LIBS_CHAT_CFEATURECHAT_H

#include "libs/vwr/CFeature.h"

namespace chat {

  // "Chat": the connection option EnableChat and one CModuleChat per
  // session.
  class CFeatureChat : public vwr::CFeature {
  public:
    explicit CFeatureChat(vwr::CFeatureMgr* manager);
    void registerParameters(vwr::CConnOptions& options) override;
    void createModule(vwr::CSession* session) override;
  };

}

#endif
