/*
 * Holds the library's texts in English, German, Spanish and French and adds them to the message
 * tables. Each language has one array with the same four keys, and osTables binds the arrays
 * together. Registration runs from a static initialiser here and from registerTranslations; both
 * reach registerOnce, so repeated calls do no harm.
 */
#include "lib1/os/Messages.h"

#include "lib1/plat/Messages.h"

namespace {

  // The facility names are words a user types as the value, so they stay the same in each
  // language; only the text around them is translated.
  const char facilityEn[] =
    "Facility for the 'syslog' logger to use, as an integer or name. Supported names: user, "
    "daemon, auth, authpriv (if available), security (if available), local0..local7";
  const char facilityDe[] =
    "Einrichtung für die Syslog-Protokollierung - als Ganzzahl oder Name. Unterstützte Namen: "
    "user, daemon, auth, authpriv (sofern verfügbar), security (sofern verfügbar), "
    "local0..local7";
  const char facilityEs[] =
    "Recurso que va a utilizar el registrador 'syslog', como un entero o un nombre. Nombres "
    "admitidos: user, daemon, auth, authpriv (si está disponible), security (si está "
    "disponible), local0-local7.";
  const char facilityFr[] =
    "Raccourci pour le journal 'syslog', comme un entier ou un nom. Noms pris en charge : user, "
    "daemon, auth, authpriv (si disponible), security (si disponible), local0..local7";

  // In the title, a printf-style pass turns %%s into %s, which leaves a place for a later pass to
  // fill. Translations must keep both markers.
  const plat::Message en[] = {
    {"os_flashsocket_connection_type", "Direct Flash socket"},
    {"os_paramsyslogfacitily", facilityEn},
    {"os_unixelevation_title", "%S - %%s password required"},
    {"os_websocket_connection_type", "Direct WebSocket"},
  };
  const plat::Message de[] = {
    {"os_flashsocket_connection_type", "Direktes FlashSocket"},
    {"os_paramsyslogfacitily", facilityDe},
    {"os_unixelevation_title", "%S - %%s-Kennwort erforderlich"},
    {"os_websocket_connection_type", "Direktes WebSocket"},
  };
  const plat::Message es[] = {
    {"os_flashsocket_connection_type", "Socket Flash directo"},
    {"os_paramsyslogfacitily", facilityEs},
    {"os_unixelevation_title", "%S - %%s: Se requiere contraseña"},
    {"os_websocket_connection_type", "WebSocket directo"},
  };
  const plat::Message fr[] = {
    {"os_flashsocket_connection_type", "Socket Flash direct"},
    {"os_paramsyslogfacitily", facilityFr},
    {"os_unixelevation_title", "%S - mot de passe %%s requis"},
    {"os_websocket_connection_type", "WebSocket direct"},
  };

  PLAT_MESSAGE_TABLES(osTables, en, de, es, fr);

  // Must stay below osTables: statics of one file are initialised in order of definition.
  const bool registered = (os::registerTranslations(), true);

}

namespace os {

  void registerTranslations() { osTables.registerOnce(); }

}
