/*
 * Supplies the texts the I/O library shows, in English, German, Spanish and French, each found by
 * a key such as "io_tcp_connection_type". The four arrays are bound into one set of tables, which
 * a constant registers while the program's static objects are being initialised; other source
 * files can register it too through registerTranslations. messageText then turns a key into text
 * ready to show. It registers nothing itself and so relies on that earlier step.
 */
#include "lib1/io/Messages.h"

#include "lib1/plat/Messages.h"

namespace {

  // The key ties a text to the code that shows it, so renaming one means changing all four arrays
  // and its users. The texts are format strings: a literal percent sign is written "%%", and %S or
  // %1$S marks an argument. The same 22 keys stand in the same alphabetical order in each array,
  // so a missing translation shows up when two arrays are compared. Long texts are split into
  // adjacent literals, which are joined with nothing between them, so each piece but the last ends
  // in a space.
  const plat::Message en[] = {
    {"io_error_eai_again", "Temporary name lookup failure"},
    {"io_error_eai_nodata", "The requested name does not have an IP address"},
    {"io_error_eai_noname", "No such host is known"},
    {"io_error_endpoint_badescape", "Invalid endpoint: incorrect %% escape"},
    {"io_error_endpoint_badport", "Invalid endpoint: port not correctly specified"},
    {"io_error_endpoint_bracket", "Invalid endpoint: unmatched \"[\" in host"},
    {"io_error_endpoint_empty", "Invalid endpoint: empty host section"},
    {"io_error_endpoint_general", "Invalid endpoint"},
    {"io_error_endpoint_proxylong",
     "Invalid endpoint: host name longer than the 255 bytes a SOCKS5 proxy takes"},
    {"io_error_endpoint_proxyname", "Invalid endpoint: host name not usable through a proxy"},
    {"io_error_ip_nethostunreach", "No route to the host is known"},
    {"io_error_proxy_disconnected", "disconnected by proxy"},
    {"io_error_proxy_general", "Unable to connect via %1$S: %2$S"},
    {"io_error_tcp_conndropped", "The connection was refused during establishment"},
    {"io_error_tcp_connrefused", "The connection was refused by the host computer"},
    {"io_error_tcp_connreset", "The connection was closed remotely"},
    {"io_error_tcp_timedout", "Timed out waiting for a response from the host computer"},
    {"io_param_blacklist_threshold",
     "The number of unsuccessful authentication attempts that can be made before a particular "
     "connecting computer is blacklisted for a timeout period."},
    {"io_param_blacklist_timeout",
     "The initial number of seconds during which connections from a blacklisted computer are "
     "rejected before the connecting user can attempt to authenticate again."},
    {"io_param_intransports",
     "Restrict connections to a particular version of the Internet Protocol only."},
    {"io_socks5_connection_type", "SOCKS5 proxy %S"},
    {"io_tcp_connection_type", "Direct TCP"},
  };

  // The argument places must match the English ones in number and kind, since a caller passes the
  // same arguments whatever the language. The numbers in %1$S and %2$S tie each place to its
  // argument, which leaves a translator free to move them: here the first follows "Über" at the
  // start of the sentence and the second still comes after the colon.
  const plat::Message de[] = {
    {"io_error_eai_again", "Vorübergehender Fehler bei der Namenssuche"},
    {"io_error_eai_nodata", "Der angeforderte Name hat keine IP-Adresse"},
    {"io_error_eai_noname", "Der angegebene Host ist unbekannt"},
    {"io_error_endpoint_badescape", "Ungültiger Endpunkt: falsche %% Escapezeichen"},
    {"io_error_endpoint_badport", "Ungültiger Endpunkt: Port wurde nicht ordnungsgemäß angegeben"},
    {"io_error_endpoint_bracket", "Ungültiger Endpunkt: keine Entsprechung für „[“ auf Host"},
    {"io_error_endpoint_empty", "Ungültiger Endpunkt: leerer Hostabschnitt"},
    {"io_error_endpoint_general", "Ungültiger Endpunkt"},
    {"io_error_endpoint_proxylong",
     "Ungültiger Endpunkt: Hostname länger als die 255 Bytes, die ein SOCKS5-Proxy annimmt"},
    {"io_error_endpoint_proxyname", "Ungültiger Endpunkt: Hostname über einen Proxy nicht verwendbar"},
    {"io_error_ip_nethostunreach", "Es ist keine Route zum Host bekannt"},
    {"io_error_proxy_disconnected", "getrennt durch Proxy"},
    {"io_error_proxy_general", "Über %1$S kann keine Verbindung hergestellt werden: %2$S"},
    {"io_error_tcp_conndropped", "Die Verbindung wurde während des Aufbaus abgelehnt"},
    {"io_error_tcp_connrefused", "Die Verbindung wurde vom Hostcomputer abgelehnt"},
    {"io_error_tcp_connreset", "Die Verbindung wurde ferngesteuert beendet"},
    {"io_error_tcp_timedout", "Zeitüberschreitung beim Warten auf eine Antwort vom Hostcomputer"},
    {"io_param_blacklist_threshold",
     "Die Anzahl der erfolglosen Authentifizierungsversuche, die gestattet sind, bevor der "
     "jeweilige anfragende Computer für einen gewissen Zeitraum gesperrt wird."},
    {"io_param_blacklist_timeout",
     "Die anfängliche Anzahl der Sekunden, für die Verbindungen von einem gesperrten Computer "
     "abgelehnt werden, bevor der Benutzer, der eine Verbindung herstellen möchte, einen neuen "
     "Authentifizierungsversuch unternehmen kann."},
    {"io_param_intransports",
     "Verbindungen ausschließlich auf eine bestimmte Version des Internetprotokolls beschränken."},
    {"io_socks5_connection_type", "SOCKS5-Proxy %S"},
    {"io_tcp_connection_type", "Direct TCP"},
  };

  // Accented letters stand directly in these literals, as in the German and French arrays, so the
  // bytes shown depend on the encoding this file is saved in, and converting it could garble them.
  // A plain double quote inside a text needs a backslash, as around the bracket in
  // io_error_endpoint_bracket; the German text uses typographic quotes, which need none.
  const plat::Message es[] = {
    {"io_error_eai_again", "Error temporal en la búsqueda del nombre"},
    {"io_error_eai_nodata", "El nombre solicitado no tiene una dirección IP"},
    {"io_error_eai_noname", "No se conoce ningún host con ese nombre."},
    {"io_error_endpoint_badescape", "Extremo no válido: escape %% incorrecto"},
    {"io_error_endpoint_badport", "Extremo no válido: puerto especificado incorrectamente"},
    {"io_error_endpoint_bracket", "Extremo no válido: \"[\" no coincidente en el host"},
    {"io_error_endpoint_empty", "Extremo no válido: sección de host vacía"},
    {"io_error_endpoint_general", "Extremo no válido"},
    {"io_error_endpoint_proxylong",
     "Extremo no válido: nombre de host más largo que los 255 bytes que admite un proxy SOCKS5"},
    {"io_error_endpoint_proxyname", "Extremo no válido: nombre de host no utilizable a través de un proxy"},
    {"io_error_ip_nethostunreach", "No se conoce ninguna ruta al host"},
    {"io_error_proxy_disconnected", "desconectado por el proxy"},
    {"io_error_proxy_general", "No se puede conectar a través de %1$S: %2$S"},
    {"io_error_tcp_conndropped", "La conexión se ha rechazado durante el establecimiento"},
    {"io_error_tcp_connrefused", "El equipo host ha rechazado la conexión"},
    {"io_error_tcp_connreset", "La conexión se ha cerrado remotamente"},
    {"io_error_tcp_timedout",
     "Se ha superado el tiempo de espera de la respuesta procedente del equipo host"},
    {"io_param_blacklist_threshold",
     "Número de intentos de autenticación fallidos admisibles antes de que un equipo que se va "
     "a conectar se incluya en la lista negra durante un período de espera."},
    {"io_param_blacklist_timeout",
     "Número inicial de segundos durante los que las conexiones desde equipos incluidos en la "
     "lista negra se rechazan antes de que el usuario que se va a conectar pueda intentar "
     "autenticarse de nuevo."},
    {"io_param_intransports",
     "Restringir conexiones únicamente a una versión concreta del protocolo Internet."},
    {"io_socks5_connection_type", "Proxy SOCKS5 %S"},
    {"io_tcp_connection_type", "TCP directo"},
  };

  // The 255 in io_error_endpoint_proxylong comes from SOCKS5, which sends the length of a host
  // name in a single byte. The number is written out in each of the four arrays, not passed as an
  // argument. It counts bytes, not characters, so a name with accented letters in UTF-8 reaches
  // the limit sooner.
  const plat::Message fr[] = {
    {"io_error_eai_again", "Échec de la recherche de nom temporaire"},
    {"io_error_eai_nodata", "Aucune adresse IP définie pour le nom demandé"},
    {"io_error_eai_noname", "Hôte inconnu"},
    {"io_error_endpoint_badescape",
     "Point de terminaison non valide : échappement %% non valide"},
    {"io_error_endpoint_badport",
     "Point de terminaison non valide : port incorrectement spécifié"},
    {"io_error_endpoint_bracket",
     "Point de terminaison non valide : \"[\" sans équivalent dans l'hôte"},
    {"io_error_endpoint_empty", "Point de terminaison non valide : section hôte vide"},
    {"io_error_endpoint_general", "Point de terminaison non valide"},
    {"io_error_endpoint_proxylong",
     "Point de terminaison non valide : nom d'hôte plus long que les 255 octets qu'accepte un proxy SOCKS5"},
    {"io_error_endpoint_proxyname", "Point de terminaison non valide : nom d'hôte inutilisable via un proxy"},
    {"io_error_ip_nethostunreach", "Route vers l'hôte inconnue"},
    {"io_error_proxy_disconnected", "déconnecté par le proxy"},
    {"io_error_proxy_general", "Connexion impossible via %1$S : %2$S"},
    {"io_error_tcp_conndropped", "Connexion refusée pendant son établissement"},
    {"io_error_tcp_connrefused", "Connexion refusée par l'ordinateur hôte"},
    {"io_error_tcp_connreset", "La connexion a été fermée à distance"},
    {"io_error_tcp_timedout", "Expiration du délai d'attente de la réponse de l'ordinateur hôte"},
    {"io_param_blacklist_threshold",
     "Nombre de tentatives d'authentification infructueuses avant qu'un ordinateur distant ne "
     "soit mis sur liste noire pour la période prédéfinie."},
    {"io_param_blacklist_timeout",
     "Délai initial en secondes pendant lequel les connexions d'un ordinateur sur liste noire "
     "seront refusées avant que l'utilisateur en question ne puisse réessayer de "
     "s'authentifier."},
    {"io_param_intransports",
     "Limiter les connexions à une version spécifique du protocole IP uniquement."},
    {"io_socks5_connection_type", "Proxy SOCKS5 %S"},
    {"io_tcp_connection_type", "Direct TCP"},
  };

  // Binds the arrays together under the name ioTables. A new language needs both its own array
  // above and a place in this list, since registration goes through ioTables alone.
  PLAT_MESSAGE_TABLES(ioTables, en, de, es, fr);

  // Registers the tables as a side effect of initialising a constant. registerTranslations returns
  // nothing, so the comma operator drops the call's result and yields true as the value to store;
  // nothing reads it afterwards. The definition has to stay below ioTables, because objects in one
  // source file are initialised from top to bottom.
  const bool registered = (io::registerTranslations(), true);

}

namespace io {

  // The constant above calls this at start-up, and calls from other source files come on top, in
  // an order the language does not fix between files. With registerOnce it does not matter which
  // call comes first.
  void registerTranslations() { ioTables.registerOnce(); }

  // Fits keys whose text has no argument places: the stored "incorrect %% escape" of
  // io_error_endpoint_badescape comes out as "incorrect % escape". Texts such as
  // io_socks5_connection_type and io_error_proxy_general need arguments, so their callers have to
  // format them another way.
  plat::String messageText(const char* key) {
    // The formatter runs although there is nothing to insert, because the raw text would show its
    // percent signs doubled. Null and 0 make up the empty argument list.
    return plat::formatStrings(PLAT_RAW_TEXT(key), nullptr, 0);
  }

}
