/*
 * Holds the single-sign-on texts in English, German, Spanish and French and registers them while
 * the program's static objects are initialised. The four arrays are tied together in ssoTables,
 * which initMessages hands over through registerOnce; the initialiser of registered and callers
 * elsewhere take that same path. Each table has the same seven keys in the same order, so a key
 * added, renamed or dropped in one needs the same change in the other three.
 */
#include "libs/sso/Messages.h"

#include "lib1/plat/Messages.h"

namespace {

  // Code refers to these texts by key: CFeatureSso passes "sso_c_param_singlesignon" as a plain
  // string, so the compiler will not notice a key renamed only here. Long texts are adjacent
  // literals joined with nothing between them, which is why each part but the last ends in a
  // space.
  const plat::Message en[] = {
    {"sso_auth_login_denied", "Account not valid for logon"},
    {"sso_c_param_singlesignon",
     "Authenticate automatically to Zor Server, if it provides this feature and all the necessary "
     "network infrastructure is in place."},
    {"sso_event_err_notconfigured_desc",
     "Zor Server is set to use the single sign-on authentication scheme, but a suitable "
     "GSSAPI-compatible library has not been referenced."},
    {"sso_event_err_notconfigured_sol",
     "Please visit our web site to find out how to reference a GSSAPI-compatible library, and other "
     "operations you may need to perform to set up single sign-on authentication correctly."},
    {"sso_event_err_notconfigured_title", "Single-sign-on is not set up correctly"},
    {"sso_param_kerberosprincipalname",
     "The 'host' service principal name as it is registered for the computer with the domain "
     "controller, for use in single sign-on authentication."},
    {"sso_suimodulesinglesignon_info", "Configure users, features, and permissions on the"},
  };

  // The umlauts and the quotation marks around Host are not ASCII, so the file's encoding decides
  // which bytes end up in these literals. Those typographic marks do not end a literal; a plain
  // double quote in their place would need a backslash.
  const plat::Message de[] = {
    {"sso_auth_login_denied", "Konto ist für Anmeldung nicht gültig"},
    {"sso_c_param_singlesignon",
     "Bei Zor Server automatisch authentifizieren, wenn diese Funktion bereitgestellt wird und die "
     "dafür benötigte Netzwerkinfrastruktur vollständig vorhanden ist."},
    {"sso_event_err_notconfigured_desc",
     "Zor Server ist für die Verwendung des Authentifizierungsschemas der einmaligen Anmeldung "
     "eingerichtet, es wurde aber keine geeignete GSSAPI-kompatible Bibliothek referenziert."},
    {"sso_event_err_notconfigured_sol",
     "Bitte besuchen Sie unsere Website für Informationen, wie eine GSSAPI-kompatible Bibliothek "
     "referenziert wird, sowie für Hinweise auf andere Vorgänge, die Sie u. U. für eine "
     "ordnungsgemäße Einrichtung der Einmalanmeldungsauthentifizierung ausführen müssen."},
    {"sso_event_err_notconfigured_title", "Einmalige Anmeldung ist nicht ordnungsgemäß eingerichtet"},
    {"sso_param_kerberosprincipalname",
     "Der „Host“-Dienstprinzipalname, so wie er für den Computer mit Domänencontroller zur Nutzung "
     "der Einmalanmeldungsauthentifizierung registriert ist."},
    {"sso_suimodulesinglesignon_info", "Benutzer, Funktionen und Rechte konfigurieren auf dem"},
  };

  // The last text stops at an article, "en la", as the English one stops at "on the" and the
  // German one at "auf dem". A noun shown after it must therefore be feminine singular here, but a
  // masculine or neuter dative in German.
  const plat::Message es[] = {
    {"sso_auth_login_denied", "Cuenta no válida para el inicio de sesión"},
    {"sso_c_param_singlesignon",
     "Autenticarse automáticamente ante Zor Server, si este proporciona esta característica y se he "
     "implementado toda la infraestructura de red adecuada."},
    {"sso_event_err_notconfigured_desc",
     "Zor Server está configurado para utilizar el esquema de autenticación de inicio de sesión "
     "único, pero no se ha hecho referencia a una biblioteca adecuada que es compatible con GSSAPI."},
    {"sso_event_err_notconfigured_sol",
     "Consulte en nuestro sitio web cómo hacer referencia a bibliotecas que sean compatibles con "
     "GSSAPI y otras operaciones que pueden ser necesarias para configurar correctamente la "
     "autenticación de inicio de sesión único."},
    {"sso_event_err_notconfigured_title", "El inicio de sesión único no está configurado correctamente"},
    {"sso_param_kerberosprincipalname",
     "Nombre principal del servicio 'host' tal como está registrado para el equipo en el "
     "controlador de dominio; sirve a efectos de autenticación de inicio de sesión único."},
    {"sso_suimodulesinglesignon_info",
     "Configure los usuarios, las características y los permisos en la"},
  };

  // The last text ends in "sur" with no article, so a noun shown after it has to bring its own.
  const plat::Message fr[] = {
    {"sso_auth_login_denied", "Compte non valide pour la connexion"},
    {"sso_c_param_singlesignon",
     "Authentification automatique auprès de Zor Server, si cette fonction est disponible et toute "
     "l'infrastructure nécessaire est en place."},
    {"sso_event_err_notconfigured_desc",
     "Zor Server est configuré pour utiliser le schéma d'authentification unique, mais aucune "
     "bibliothèque compatible GSSAPI n'a été référencée."},
    {"sso_event_err_notconfigured_sol",
     "Vous trouverez sur notre site Web des instructions pour référencer une bibliothèque "
     "compatible GSSAPI et d'autres opérations éventuellement nécessaires au bon fonctionnement de "
     "l'authentification unique."},
    {"sso_event_err_notconfigured_title", "Authentification unique mal configurée"},
    {"sso_param_kerberosprincipalname",
     "Nom principal du service 'hôte' tel qu'enregistré pour l'ordinateur avec le contrôleur de "
     "domaine et utilisé pour l'authentification unique."},
    {"sso_suimodulesinglesignon_info", "Configurer les utilisateurs, fonctions et autorisations sur"},
  };

  // Stands below the arrays because it names them, and above registered because that initialiser
  // already uses ssoTables.
  PLAT_MESSAGE_TABLES(ssoTables, en, de, es, fr);

  // The comma expression runs the void function and yields true, which gives the call a variable
  // to initialise and so a place in static initialisation. Within one source file dynamic
  // initialisation runs from top to bottom, so ssoTables is ready by then.
  const bool registered = (sso::initMessages(), true);

}

namespace sso {

  // ssoTables is local to this file, so other files reach it only through here. A repeated call
  // relies on registerOnce to have no further effect.
  void initMessages() { ssoTables.registerOnce(); }

}
