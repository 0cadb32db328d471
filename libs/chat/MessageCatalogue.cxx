#include "libs/chat/MessageCatalogue.h"

#include "lib1/plat/Messages.h"

namespace {

  const plat::Message en[] = {
    {"chat_cchatgui_header",
     "Type below to chat with the person at the host computer or with other people "
     "connected to it via Zor."},
    {"chat_cchatgui_send", "Send"},
    {"chat_cfeaturechat_param_enable",
     "Allow a connected user to chat, if Zor Server provides this feature."},
    {"chat_cmodulechat_mi", "Sta&rt chat session..."},
    {"chat_cmodulechat_ti", "Start chat session"},
  };

  const plat::Message de[] = {
    {"chat_cchatgui_header",
     "Geben Sie unten Text ein, um mit der Person am Host-Computer oder mit anderen über "
     "Zor verbundenen Personen zu chatten."},
    {"chat_cchatgui_send", "Senden"},
    {"chat_cfeaturechat_param_enable",
     "Einem verbundenen Benutzer das Chatten erlauben, wenn Zor Server diese Funktion "
     "bietet."},
    {"chat_cmodulechat_mi", "Chatsitzung sta&rten..."},
    {"chat_cmodulechat_ti", "Chatsitzung starten"},
  };

  const plat::Message es[] = {
    {"chat_cchatgui_header",
     "Escriba abajo para chatear con la persona del equipo host o con otras personas "
     "conectadas a él mediante Zor."},
    {"chat_cchatgui_send", "Enviar"},
    {"chat_cfeaturechat_param_enable",
     "Permitir que un usuario conectado chatee, si Zor Server ofrece esta función."},
    {"chat_cmodulechat_mi", "Inicia&r sesión de chat..."},
    {"chat_cmodulechat_ti", "Iniciar sesión de chat"},
  };

  const plat::Message fr[] = {
    {"chat_cchatgui_header",
     "Tapez ci-dessous pour discuter avec la personne devant l'ordinateur hôte ou avec "
     "d'autres personnes qui y sont connectées via Zor."},
    {"chat_cchatgui_send", "Envoyer"},
    {"chat_cfeaturechat_param_enable",
     "Autoriser un utilisateur connecté à discuter, si Zor Server offre cette "
     "fonctionnalité."},
    {"chat_cmodulechat_mi", "Démar&rer une session de discussion..."},
    {"chat_cmodulechat_ti", "Démarrer une session de discussion"},
  };

  PLAT_MESSAGE_TABLES(chatTables, en, de, es, fr);

}

namespace chat {

  MessageCatalogue::MessageCatalogue() { chatTables.registerOnce(); }

}
