/*
 * Holds the user-visible texts of the security types in English, German, Spanish and French and
 * registers them with the message system. The four arrays carry the same five keys, by which other
 * code names a text, as the ticket parameter does.
 */
#include "libs/rfbsec/Messages.h"

#include "lib1/plat/Messages.h"

namespace {

  // A key added or renamed here needs the same change in the other three arrays to keep the
  // languages in step.
  const plat::Message en[] = {
    {"rfbsec_bad_userpasswd", "Either the username was not recognised, or the password was incorrect"},
    {"rfbsec_none_unexpected_user", "Unexpected username provided"},
    {"rfbsec_param_csecuritys3", "Shared secret and session id to use to authenticate to Zor Server"},
    {"rfbsec_param_csecurityticket", "Ticket to use to authenticate to Zor Server"},
    {"rfbsec_param_ssecurityticket", "Public key of the ticket-issuing authority."},
  };

  const plat::Message de[] = {
    {"rfbsec_bad_userpasswd", "Entweder wurde der Benutzername nicht erkannt oder das Kennwort war falsch"},
    {"rfbsec_none_unexpected_user", "Unerwarteter Benutzername angegeben"},
    {"rfbsec_param_csecuritys3",
     "Gemeinsamer geheimer Schlüssel und Sitzungs-ID für Authentifizierung bei Zor Server"},
    {"rfbsec_param_csecurityticket", "Ticket zur Authentifizierung bei Zor Server"},
    {"rfbsec_param_ssecurityticket", "Öffentlicher Schlüssel der ticketausgebenden Autorität."},
  };

  const plat::Message es[] = {
    {"rfbsec_bad_userpasswd", "El nombre de usuario no se ha reconocido o la contraseña es incorrecta"},
    {"rfbsec_none_unexpected_user", "Se ha proporcionado un nombre de usuario inesperado"},
    {"rfbsec_param_csecuritys3",
     "Secreto compartido e id. de sesión que se deben utilizar para autenticarse ante Zor Server"},
    {"rfbsec_param_csecurityticket", "Vale que se debe utilizar para autenticarse ante Zor Server"},
    {"rfbsec_param_ssecurityticket", "Clave pública de la entidad emisora de vales."},
  };

  const plat::Message fr[] = {
    {"rfbsec_bad_userpasswd", "Nom d'utilisateur non reconnu ou mot de passe incorrect"},
    {"rfbsec_none_unexpected_user", "Nom d'utilisateur inattendu"},
    {"rfbsec_param_csecuritys3",
     "Secret partagé et identifiant de session à utiliser pour l'authentification auprès de Zor Server"},
    {"rfbsec_param_csecurityticket", "Ticket à utiliser pour l'authentification auprès de Zor Server"},
    {"rfbsec_param_ssecurityticket", "Clé publique de l'autorité émettrice du ticket."},
  };

  // An array left out of this list would not be reached by anything in this file.
  PLAT_MESSAGE_TABLES(rfbsecTables, en, de, es, fr);

  // The comma expression runs the registration as a side effect of initialising a constant at
  // program start.
  const bool registered = (rfbsec::initMessages(), true);

}

namespace rfbsec {

  // The tables are local to this file, so others register them through this function. It can run
  // more than once, from the constant above and from other files' initialisers, and relies on
  // registerOnce to accept that.
  void initMessages() { rfbsecTables.registerOnce(); }

}
