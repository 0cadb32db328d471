/*
 * Holds the chat texts in English, German, Spanish and French and registers them with the message
 * system. Each table pairs a key with its text, and the four carry the same keys in the same
 * order. The code elsewhere names only keys, such as chat_cchatgui_send in the input bar or
 * chat_cmodulechat_ti for the toolbar entry. Constructing a MessageCatalogue is what makes the
 * tables known, so a source file that uses these keys keeps one such object at namespace scope.
 */
#include "libs/chat/MessageCatalogue.h"

#include "lib1/plat/Messages.h"

namespace {

  // The keys stand in ascending byte order, here and in the other tables; a new key belongs at the
  // same place in all four. Long texts are split into adjacent literals that the compiler joins,
  // so the space before a closing quote is part of the sentence: without it "people " and
  // "connected" would run together. The & in menu texts marks the letter after it as the access
  // key, and %S in chat_chatwindowimpl_local_format is a placeholder that a translation must keep.
  const plat::Message en[] = {
    {"chat_app_name_r", "Zor Chat"},
    {"chat_cchatgui_header",
     "Type below to chat with the person at the host computer or with other people "
     "connected to it via Zor."},
    {"chat_cchatgui_message", "Message:"},
    {"chat_cchatgui_send", "Send"},
    {"chat_cfeaturechat_param_enable",
     "Allow a connected user to chat, if Zor Server provides this feature."},
    {"chat_chatrender_unknown_remote_user", "Remote user"},
    {"chat_chatwindowimpl_local_format", "%S (Local)"},
    {"chat_chatwindowimpl_menu_options", "&Options..."},
    {"chat_chatwindowimpl_menu_tools", "&Tools"},
    {"chat_chatwindowimpl_title", "Zor Chat"},
    {"chat_cmodulechat_mi", "Sta&rt chat session..."},
    {"chat_cmodulechat_ti", "Start chat session"},
    {"chat_optionsdlg_browse", "Browse..."},
    {"chat_optionsdlg_days", "days"},
    {"chat_optionsdlg_file_filter", "Text files"},
    {"chat_optionsdlg_history", "History"},
    {"chat_optionsdlg_keep_history", "Keep chat history for"},
    {"chat_optionsdlg_log_browse", "Browse..."},
    {"chat_optionsdlg_log_browse_title", "Choose Log File"},
    {"chat_optionsdlg_log_file", "Log file:"},
    {"chat_optionsdlg_log_history", "Log chat history to a file"},
    {"chat_optionsdlg_logfile", "Log File"},
    {"chat_optionsdlg_messages", "Messages"},
    {"chat_optionsdlg_save", "Save"},
    {"chat_optionsdlg_savelog", "Save Log"},
    {"chat_optionsdlg_savelogto", "Save log to:"},
    {"chat_optionsdlg_title", "Chat Options"},
    {"chat_param_enable", "Enable chat with the host computer."},
    {"chat_permission_desc", "Allows a connected user to chat with the host computer."},
    {"chat_permission_name", "Chat"},
    {"chat_suimodulechat_mi", "&Chat..."},
  };

  // Access keys follow the German words, not the English ones: Tools has its T, Extras its x,
  // while the entry that starts a chat keeps r in both. Umlauts are written directly in ordinary
  // literals, so the encoding this file is saved in matters to the bytes the program gets. The
  // application name and the window title stay untranslated.
  const plat::Message de[] = {
    {"chat_app_name_r", "Zor Chat"},
    {"chat_cchatgui_header",
     "Geben Sie unten Text ein, um mit der Person am Host-Computer oder mit anderen "
     "über Zor verbundenen Personen zu chatten."},
    {"chat_cchatgui_message", "Nachricht:"},
    {"chat_cchatgui_send", "Senden"},
    {"chat_cfeaturechat_param_enable",
     "Einem verbundenen Benutzer das Chatten erlauben, wenn Zor Server diese Funktion "
     "bietet."},
    {"chat_chatrender_unknown_remote_user", "Entfernter Benutzer"},
    {"chat_chatwindowimpl_local_format", "%S (lokal)"},
    {"chat_chatwindowimpl_menu_options", "&Optionen..."},
    {"chat_chatwindowimpl_menu_tools", "E&xtras"},
    {"chat_chatwindowimpl_title", "Zor Chat"},
    {"chat_cmodulechat_mi", "Chatsitzung sta&rten..."},
    {"chat_cmodulechat_ti", "Chatsitzung starten"},
    {"chat_optionsdlg_browse", "Durchsuchen..."},
    {"chat_optionsdlg_days", "Tage"},
    {"chat_optionsdlg_file_filter", "Textdateien"},
    {"chat_optionsdlg_history", "Verlauf"},
    {"chat_optionsdlg_keep_history", "Chatverlauf aufbewahren für"},
    {"chat_optionsdlg_log_browse", "Durchsuchen..."},
    {"chat_optionsdlg_log_browse_title", "Protokolldatei wählen"},
    {"chat_optionsdlg_log_file", "Protokolldatei:"},
    {"chat_optionsdlg_log_history", "Chatverlauf in eine Datei schreiben"},
    {"chat_optionsdlg_logfile", "Protokolldatei"},
    {"chat_optionsdlg_messages", "Nachrichten"},
    {"chat_optionsdlg_save", "Speichern"},
    {"chat_optionsdlg_savelog", "Protokoll speichern"},
    {"chat_optionsdlg_savelogto", "Protokoll speichern unter:"},
    {"chat_optionsdlg_title", "Chatoptionen"},
    {"chat_param_enable", "Chat mit dem Host-Computer aktivieren."},
    {"chat_permission_desc",
     "Erlaubt einem verbundenen Benutzer, mit dem Host-Computer zu chatten."},
    {"chat_permission_name", "Chat"},
    {"chat_suimodulechat_mi", "&Chat..."},
  };

  // chat_optionsdlg_log_file and chat_optionsdlg_logfile differ here only by the colon, so
  // swapping them is easy to miss: the first has it, the second does not. The two browse keys,
  // chat_optionsdlg_browse and chat_optionsdlg_log_browse, have equal texts in each language but
  // remain separate entries, so a change of wording has to be made in both.
  const plat::Message es[] = {
    {"chat_app_name_r", "Zor Chat"},
    {"chat_cchatgui_header",
     "Escriba abajo para chatear con la persona del equipo host o con otras personas "
     "conectadas a él mediante Zor."},
    {"chat_cchatgui_message", "Mensaje:"},
    {"chat_cchatgui_send", "Enviar"},
    {"chat_cfeaturechat_param_enable",
     "Permitir que un usuario conectado chatee, si Zor Server ofrece esta función."},
    {"chat_chatrender_unknown_remote_user", "Usuario remoto"},
    {"chat_chatwindowimpl_local_format", "%S (local)"},
    {"chat_chatwindowimpl_menu_options", "&Opciones..."},
    {"chat_chatwindowimpl_menu_tools", "&Herramientas"},
    {"chat_chatwindowimpl_title", "Zor Chat"},
    {"chat_cmodulechat_mi", "Inicia&r sesión de chat..."},
    {"chat_cmodulechat_ti", "Iniciar sesión de chat"},
    {"chat_optionsdlg_browse", "Examinar..."},
    {"chat_optionsdlg_days", "días"},
    {"chat_optionsdlg_file_filter", "Archivos de texto"},
    {"chat_optionsdlg_history", "Historial"},
    {"chat_optionsdlg_keep_history", "Conservar el historial del chat durante"},
    {"chat_optionsdlg_log_browse", "Examinar..."},
    {"chat_optionsdlg_log_browse_title", "Elegir archivo de registro"},
    {"chat_optionsdlg_log_file", "Archivo de registro:"},
    {"chat_optionsdlg_log_history", "Guardar el historial del chat en un archivo"},
    {"chat_optionsdlg_logfile", "Archivo de registro"},
    {"chat_optionsdlg_messages", "Mensajes"},
    {"chat_optionsdlg_save", "Guardar"},
    {"chat_optionsdlg_savelog", "Guardar registro"},
    {"chat_optionsdlg_savelogto", "Guardar registro en:"},
    {"chat_optionsdlg_title", "Opciones del chat"},
    {"chat_param_enable", "Activar el chat con el equipo host."},
    {"chat_permission_desc", "Permite que un usuario conectado chatee con el equipo host."},
    {"chat_permission_name", "Chat"},
    {"chat_suimodulechat_mi", "&Chat..."},
  };

  // Colons have a space before them, as French typography asks, so "Message :" is not a slip. This
  // is the one table that translates chat_permission_name, as "Discussion". That does not touch
  // the protocol: the extension's name "Chat" is a literal in CChatExtension and CModuleChat and
  // is not looked up here.
  const plat::Message fr[] = {
    {"chat_app_name_r", "Zor Chat"},
    {"chat_cchatgui_header",
     "Tapez ci-dessous pour discuter avec la personne devant l'ordinateur hôte ou avec "
     "d'autres personnes qui y sont connectées via Zor."},
    {"chat_cchatgui_message", "Message :"},
    {"chat_cchatgui_send", "Envoyer"},
    {"chat_cfeaturechat_param_enable",
     "Autoriser un utilisateur connecté à discuter, si Zor Server offre cette "
     "fonctionnalité."},
    {"chat_chatrender_unknown_remote_user", "Utilisateur distant"},
    {"chat_chatwindowimpl_local_format", "%S (local)"},
    {"chat_chatwindowimpl_menu_options", "&Options..."},
    {"chat_chatwindowimpl_menu_tools", "&Outils"},
    {"chat_chatwindowimpl_title", "Zor Chat"},
    {"chat_cmodulechat_mi", "Démar&rer une session de discussion..."},
    {"chat_cmodulechat_ti", "Démarrer une session de discussion"},
    {"chat_optionsdlg_browse", "Parcourir..."},
    {"chat_optionsdlg_days", "jours"},
    {"chat_optionsdlg_file_filter", "Fichiers texte"},
    {"chat_optionsdlg_history", "Historique"},
    {"chat_optionsdlg_keep_history", "Conserver l'historique de discussion pendant"},
    {"chat_optionsdlg_log_browse", "Parcourir..."},
    {"chat_optionsdlg_log_browse_title", "Choisir le fichier journal"},
    {"chat_optionsdlg_log_file", "Fichier journal :"},
    {"chat_optionsdlg_log_history", "Enregistrer l'historique de discussion dans un fichier"},
    {"chat_optionsdlg_logfile", "Fichier journal"},
    {"chat_optionsdlg_messages", "Messages"},
    {"chat_optionsdlg_save", "Enregistrer"},
    {"chat_optionsdlg_savelog", "Enregistrer le journal"},
    {"chat_optionsdlg_savelogto", "Enregistrer le journal dans :"},
    {"chat_optionsdlg_title", "Options de discussion"},
    {"chat_param_enable", "Activer la discussion avec l'ordinateur hôte."},
    {"chat_permission_desc",
     "Permet à un utilisateur connecté de discuter avec l'ordinateur hôte."},
    {"chat_permission_name", "Discussion"},
    {"chat_suimodulechat_mi", "&Discussion..."},
  };

  // Binds the four arrays to the one name chatTables that the constructor uses. A further language
  // needs its own array above and its name in this list, since the arrays are local to this file
  // and are reached from here.
  PLAT_MESSAGE_TABLES(chatTables, en, de, es, fr);

}

namespace chat {

  // Runs during static initialisation for the objects in CChatWindow.cxx, CFeatureChat.cxx and
  // CModuleChat.cxx, in no fixed order between those files. With three objects in one program
  // registerOnce is called repeatedly, so whichever comes first has to do the work and the others
  // must add nothing.
  MessageCatalogue::MessageCatalogue() { chatTables.registerOnce(); }

}
