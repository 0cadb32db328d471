/*
 * Holds the application's texts in four languages and adds them to the catalogue. Each table maps
 * keys to texts, and all four list the same nine keys in the same order, so they can be compared
 * row by row. PLAT_MESSAGE_TABLES joins them into gaxVwrTables, which registerTranslations enters
 * once. Texts are looked up by key, so a renamed key has to change in every table and where it is
 * used.
 */
#include "libs/gaxVwr/Messages.h"

#include "lib1/plat/Messages.h"

namespace {

  // HOST, DISPLAY, PORT and the title's %S stay the same in each language. The port 5500 is plain
  // text here, so a changed default has to be edited in all four tables.
  const plat::Message en[] = {
    {"gaxVwr_listen_error_general", "Unable to listen for incoming connections"},
    {"gaxVwr_newconn_f8menu", "Ne&w Connection..."},
    {"gaxVwr_newconn_tb", "New connection"},
    {"gaxVwr_param_displayname", "The X display"},
    {"gaxVwr_param_tcplistenaddresses",
     "Comma-separated list of IP addresses on which to listen for TCP connections from Zor "
     "Server, or empty to listen on all available IP addresses."},
    {"gaxVwr_usage_commands_list", "Commands:"},
    {"gaxVwr_usage_host", "Connect to DISPLAY on HOST."},
    {"gaxVwr_usage_listen", "Listen for reverse connections on PORT (default 5500)."},
    {"gaxVwr_window_title", "%S - Zor Viewer"},
  };

  // The & stands before the menu entry's access key, which follows the translated word: w in
  // English, V here.
  const plat::Message de[] = {
    {"gaxVwr_listen_error_general", "Eingehende Verbindungen können nicht abgehört werden"},
    {"gaxVwr_newconn_f8menu", "Neue &Verbindung..."},
    {"gaxVwr_newconn_tb", "Neue Verbindung"},
    {"gaxVwr_param_displayname", "Die X-Anzeige"},
    {"gaxVwr_param_tcplistenaddresses",
     "Kommagetrennte Liste der IP-Adressen, an denen TCP-Verbindungen von Zor Server "
     "angenommen werden, oder leer, um an allen verfügbaren IP-Adressen zu lauschen."},
    {"gaxVwr_usage_commands_list", "Befehle:"},
    {"gaxVwr_usage_host", "Mit DISPLAY auf HOST verbinden."},
    {"gaxVwr_usage_listen", "Auf umgekehrte Verbindungen an PORT warten (Standard 5500)."},
    {"gaxVwr_window_title", "%S - Zor Viewer"},
  };

  const plat::Message es[] = {
    {"gaxVwr_listen_error_general", "No se pueden escuchar las conexiones entrantes"},
    {"gaxVwr_newconn_f8menu", "Nue&va conexión..."},
    {"gaxVwr_newconn_tb", "Nueva conexión"},
    {"gaxVwr_param_displayname", "La pantalla X"},
    {"gaxVwr_param_tcplistenaddresses",
     "Lista separada por comas de las direcciones IP en las que escuchar conexiones TCP "
     "de Zor Server, o vacía para escuchar en todas las direcciones IP disponibles."},
    {"gaxVwr_usage_commands_list", "Comandos:"},
    {"gaxVwr_usage_host", "Conectar a DISPLAY en HOST."},
    {"gaxVwr_usage_listen", "Escuchar conexiones inversas en PORT (5500 por defecto)."},
    {"gaxVwr_window_title", "%S - Zor Viewer"},
  };

  // Adjacent literals join with nothing between them, so the space ending the first piece of the
  // address text is needed, here between "connexions" and "TCP".
  const plat::Message fr[] = {
    {"gaxVwr_listen_error_general", "Impossible d'écouter les connexions entrantes"},
    {"gaxVwr_newconn_f8menu", "Nou&velle connexion..."},
    {"gaxVwr_newconn_tb", "Nouvelle connexion"},
    {"gaxVwr_param_displayname", "L'affichage X"},
    {"gaxVwr_param_tcplistenaddresses",
     "Liste d'adresses IP séparées par des virgules sur lesquelles écouter les connexions "
     "TCP de Zor Server, ou vide pour écouter sur toutes les adresses IP disponibles."},
    {"gaxVwr_usage_commands_list", "Commandes :"},
    {"gaxVwr_usage_host", "Se connecter à DISPLAY sur HOST."},
    {"gaxVwr_usage_listen", "Écouter les connexions inverses sur PORT (5500 par défaut)."},
    {"gaxVwr_window_title", "%S - Zor Viewer"},
  };

  PLAT_MESSAGE_TABLES(gaxVwrTables, en, de, es, fr);

}

namespace gaxVwr {

  void registerTranslations() { gaxVwrTables.registerOnce(); }

}
