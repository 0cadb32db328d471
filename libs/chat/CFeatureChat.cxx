/*
 * Registers the EnableChat option, on by default, and gives each session passed to createModule
 * its own chat module.
 */
#include "libs/chat/CFeatureChat.h"

#include "libs/chat/CModuleChat.h"
#include "libs/chat/MessageCatalogue.h"
#include "libs/vwr/CConnOptions.h"

namespace {

  // Its constructor registers the texts behind the option's description key.
  chat::MessageCatalogue catalogue;

}

namespace chat {

  CFeatureChat::CFeatureChat(vwr::CFeatureMgr* manager) : vwr::CFeature("Chat", manager) {}

  void CFeatureChat::registerParameters(vwr::CConnOptions& options) {
    options.addBoolParameter("EnableChat", "chat_cfeaturechat_param_enable", true, 0);
  }

  void CFeatureChat::createModule(vwr::CSession* session) {
    addModule(new CModuleChat(session), true);
  }

}
