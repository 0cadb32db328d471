/*
 * Holds the zeroconf texts in four languages and registers them as one set. Each table has the
 * same six keys in the same order, and code elsewhere asks for a text by its key. The files that
 * need texts define a MessageCatalogue object, whose constructor calls registerTranslations during
 * static initialisation.
 */
#include "libs/zeroconf/Messages.h"

#include "lib1/plat/Messages.h"

namespace {

  // The keys are plain strings, so the compiler does not notice a misspelt one. A new text needs
  // its key here and in the other three tables. %S is filled in by the caller: with "Avahi" the
  // last text reads "The Avahi service is not running."
  const plat::Message en[] = {
    {"zeroconf_cmodule_tip_offline",
     "The connection will use direct TCP/IP connection.  The destination service is not "
     "currently advertized."},
    {"zeroconf_cmodule_tip_online",
     "The connection will use direct TCP/IP connection.  The destination computer is "
     "currently online."},
    {"zeroconf_connection_type", "mDNS-published service"},
    {"zeroconf_error_connectiontimeout", "Timed out searching for the zeroconf service"},
    {"zeroconf_error_endpointparse", "Incorrectly-formatted mDNS endpoint"},
    {"zeroconf_error_nodaemon", "The %S service is not running."},
  };

  // Letters outside ASCII stand directly in the literals, so saving the file in another encoding
  // would change the bytes of these texts.
  const plat::Message de[] = {
    {"zeroconf_cmodule_tip_offline",
     "Die Verbindung verwendet eine direkte TCP/IP-Verbindung.  Der Zieldienst wird derzeit "
     "nicht angekündigt."},
    {"zeroconf_cmodule_tip_online",
     "Die Verbindung verwendet eine direkte TCP/IP-Verbindung.  Der Zielcomputer ist derzeit "
     "online."},
    {"zeroconf_connection_type", "Über mDNS veröffentlichter Dienst"},
    {"zeroconf_error_connectiontimeout",
     "Zeitüberschreitung bei der Suche nach dem Zeroconf-Dienst"},
    {"zeroconf_error_endpointparse", "Falsch formatierter mDNS-Endpunkt"},
    {"zeroconf_error_nodaemon", "Der Dienst %S wird nicht ausgeführt."},
  };

  // A translation may move %S within its sentence, as here behind the noun, but has to keep it.
  const plat::Message es[] = {
    {"zeroconf_cmodule_tip_offline",
     "La conexión utilizará una conexión TCP/IP directa.  El servicio de destino no se "
     "anuncia actualmente."},
    {"zeroconf_cmodule_tip_online",
     "La conexión utilizará una conexión TCP/IP directa.  El equipo de destino está "
     "conectado actualmente."},
    {"zeroconf_connection_type", "Servicio publicado mediante mDNS"},
    {"zeroconf_error_connectiontimeout",
     "Se agotó el tiempo de espera al buscar el servicio zeroconf"},
    {"zeroconf_error_endpointparse", "Extremo mDNS con formato incorrecto"},
    {"zeroconf_error_nodaemon", "El servicio %S no se está ejecutando."},
  };

  // Adjacent literals join without a separator, so the blank before a closing quote is needed:
  // without it "n'est" and "pas" would run together.
  const plat::Message fr[] = {
    {"zeroconf_cmodule_tip_offline",
     "La connexion utilisera une connexion TCP/IP directe.  Le service de destination n'est "
     "pas annoncé actuellement."},
    {"zeroconf_cmodule_tip_online",
     "La connexion utilisera une connexion TCP/IP directe.  L'ordinateur de destination est "
     "actuellement en ligne."},
    {"zeroconf_connection_type", "Service publié par mDNS"},
    {"zeroconf_error_connectiontimeout",
     "Délai dépassé lors de la recherche du service zeroconf"},
    {"zeroconf_error_endpointparse", "Point de terminaison mDNS mal formé"},
    {"zeroconf_error_nodaemon", "Le service %S n'est pas en cours d'exécution."},
  };

  PLAT_MESSAGE_TABLES(zeroconfTables, en, de, es, fr);

}

namespace zeroconf {

  // Several files have a catalogue object of their own, hence the registration that takes effect
  // once.
  void registerTranslations() { zeroconfTables.registerOnce(); }

}
