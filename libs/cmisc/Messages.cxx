#include "libs/cmisc/Messages.h"

#include "lib1/plat/Messages.h"

namespace {

  const plat::Message en[] = {
    {"cmisc_bad_rfb_version",
     "The server announced a non-standard protocol version, so Zor Viewer may fail to work with it. A standard Zor Server can be obtained from the Zor web site. To stop this warning, set the ProtocolVersion parameter to \"3.3\"."},
    {"cmisc_closeconn_f8menu",
     "&Close Zor Viewer"},
    {"cmisc_closeconn_prompt",
     "Are you sure you want to disconnect?"},
    {"cmisc_closeconn_tb",
     "Close connection"},
    {"cmisc_fullscreen_exit_tb",
     "Exit full screen mode"},
    {"cmisc_fullscreen_f8menu",
     "&Full Screen"},
    {"cmisc_fullscreen_tb",
     "Full screen mode"},
    {"cmisc_keyalt_f8menu",
     "Al&t key"},
    {"cmisc_keyctrl_f8menu",
     "Ctr&l key"},
    {"cmisc_minimize_f8menu",
     "Mi&nimize"},
    {"cmisc_newconn_failed",
     "Zor Viewer could not start a new viewer: %S"},
    {"cmisc_no_matching_security_types",
     "Zor Viewer and Zor Server have no security type or encryption in common. Upgrade Zor Server from Zor, or choose a weaker encryption setting."},
    {"cmisc_param_hideclosealert",
     "Close Zor Viewer without alerting the user if the connection is terminated unexpectedly."},
    {"cmisc_passwddlg_catchphrase",
     "Catchphrase:"},
    {"cmisc_passwddlg_passwd",
     "Password:"},
    {"cmisc_passwddlg_server",
     "Zor Server:"},
    {"cmisc_passwddlg_signature",
     "Signature:"},
    {"cmisc_passwddlg_title",
     "Zor Viewer - Authentication"},
    {"cmisc_passwddlg_username",
     "Username:"},
    {"cmisc_refresh_f8menu",
     "Refres&h Screen"},
    {"cmisc_relptr_f8menu",
     "Relative &Pointer Motion"},
    {"cmisc_relptr_smm_f8menu",
     "Single Mouse Mode (&P)"},
    {"cmisc_selectdesktop_param",
     "The name of the host computer to automatically switch to on connection to a suitably-enabled KVM-over-IP switch."},
    {"cmisc_sendcad_f8menu",
     "Send Ctrl+Alt+&Del"},
    {"cmisc_sendcad_tb",
     "Send Ctrl+Alt+Del"},
    {"cmisc_fileoptions_usage", "Load parameters from FILE."},
    {"cmisc_proxy_AuthenticationFailed",
     "The proxy rejected the username and password you supplied. Check that they are "
     "correct and then try again."},
    {"cmisc_proxy_AuthenticationRequired",
     "The proxy requires you to provide a username and password."},
    {"cmisc_proxy_AuthenticationUnsupported",
     "The proxy requires a username and password in a format not supported by this "
     "version of Zor."},
    {"cmisc_proxy_BadProtocol",
     "Zor Viewer was unable to negotiate a connection with the proxy due to a protocol "
     "error."},
    {"cmisc_proxy_ConnectDenied",
     "The proxy refused to connect you to Zor Server. If you are unable to reconfigure "
     "the proxy, it may help to change Zor Server's listening port."},
    {"cmisc_proxy_ConnectFailed",
     "The proxy could not connect you to Zor Server. Check that Zor Server is running, "
     "and check that your firewall is not preventing the proxy from connecting to it."},
    {"cmisc_proxy_Failure", "Zor Viewer was unable to negotiate a connection with the proxy."},
    {"cmisc_tcpConnect_override", "Connect to \"%S\""},
    {"cmisc_tcpConnect_proxyauth_change", "Proxy authentication has changed."},
    {"cmisc_tcpConnect_proxyauth_server", "Proxy server:"},
    {"cmisc_tcpConnect_proxyauth_title", "Zor Viewer - Proxy Authentication"},
    {"cmisc_tcpConnect_tip", "The connection will use direct TCP/IP connection."},
    {"cmisc_tcpconnect_param_proxypassword",
     "The password to use to authenticate to a proxy server."},
    {"cmisc_tcpconnect_param_proxyserver_unix",
     "The IP address of a proxy server, or alternatively _env_ to use standard proxy "
     "environment variables."},
    {"cmisc_tcpconnect_param_proxytype",
     "Whether the proxy server is an HTTP (httpconnect) or a SOCKS5 (socks) proxy server."},
    {"cmisc_tcpconnect_param_proxyusername",
     "The user name with which to authenticate to a proxy server."},
  };

  const plat::Message de[] = {
    {"cmisc_fileoptions_usage", "Parameter aus DATEI laden."},
    {"cmisc_proxy_AuthenticationFailed",
     "Der Proxy hat den angegebenen Benutzernamen und das Kennwort abgelehnt. Prüfen Sie "
     "die Angaben und versuchen Sie es erneut."},
    {"cmisc_proxy_AuthenticationRequired",
     "Der Proxy verlangt einen Benutzernamen und ein Kennwort."},
    {"cmisc_proxy_AuthenticationUnsupported",
     "Der Proxy verlangt Benutzername und Kennwort in einem Format, das diese Version von "
     "Zor nicht unterstützt."},
    {"cmisc_proxy_BadProtocol",
     "Zor Viewer konnte wegen eines Protokollfehlers keine Verbindung mit dem Proxy "
     "aushandeln."},
    {"cmisc_proxy_ConnectDenied",
     "Der Proxy hat die Verbindung zu Zor Server verweigert. Wenn Sie den Proxy nicht "
     "umkonfigurieren können, hilft es eventuell, den Empfangsport von Zor Server zu "
     "ändern."},
    {"cmisc_proxy_ConnectFailed",
     "Der Proxy konnte keine Verbindung zu Zor Server herstellen. Prüfen Sie, ob Zor "
     "Server läuft und ob Ihre Firewall den Proxy an der Verbindung hindert."},
    {"cmisc_proxy_Failure",
     "Zor Viewer konnte keine Verbindung mit dem Proxy aushandeln."},
    {"cmisc_tcpConnect_override", "Verbinden mit \"%S\""},
    {"cmisc_tcpConnect_proxyauth_change", "Die Proxy-Authentifizierung hat sich geändert."},
    {"cmisc_tcpConnect_proxyauth_server", "Proxyserver:"},
    {"cmisc_tcpConnect_proxyauth_title", "Zor Viewer - Proxy-Authentifizierung"},
    {"cmisc_tcpConnect_tip", "Die Verbindung verwendet eine direkte TCP/IP-Verbindung."},
    {"cmisc_tcpconnect_param_proxypassword",
     "Das Kennwort für die Authentifizierung bei einem Proxyserver."},
    {"cmisc_tcpconnect_param_proxyserver_unix",
     "Die IP-Adresse eines Proxyservers oder _env_, um die üblichen "
     "Proxy-Umgebungsvariablen zu verwenden."},
    {"cmisc_tcpconnect_param_proxytype",
     "Ob der Proxyserver ein HTTP- (httpconnect) oder ein SOCKS5-Proxyserver (socks) ist."},
    {"cmisc_tcpconnect_param_proxyusername",
     "Der Benutzername für die Authentifizierung bei einem Proxyserver."},
  };

  const plat::Message es[] = {
    {"cmisc_fileoptions_usage", "Cargar parámetros desde ARCHIVO."},
    {"cmisc_proxy_AuthenticationFailed",
     "El proxy rechazó el nombre de usuario y la contraseña proporcionados. Compruebe que "
     "son correctos y vuelva a intentarlo."},
    {"cmisc_proxy_AuthenticationRequired",
     "El proxy requiere un nombre de usuario y una contraseña."},
    {"cmisc_proxy_AuthenticationUnsupported",
     "El proxy requiere un nombre de usuario y una contraseña en un formato que esta "
     "versión de Zor no admite."},
    {"cmisc_proxy_BadProtocol",
     "Zor Viewer no pudo negociar una conexión con el proxy debido a un error de "
     "protocolo."},
    {"cmisc_proxy_ConnectDenied",
     "El proxy se negó a conectarle con Zor Server. Si no puede volver a configurar el "
     "proxy, puede ayudar cambiar el puerto de escucha de Zor Server."},
    {"cmisc_proxy_ConnectFailed",
     "El proxy no pudo conectarle con Zor Server. Compruebe que Zor Server se está "
     "ejecutando y que su cortafuegos no impide que el proxy se conecte."},
    {"cmisc_proxy_Failure", "Zor Viewer no pudo negociar una conexión con el proxy."},
    {"cmisc_tcpConnect_override", "Conectar a \"%S\""},
    {"cmisc_tcpConnect_proxyauth_change", "La autenticación del proxy ha cambiado."},
    {"cmisc_tcpConnect_proxyauth_server", "Servidor proxy:"},
    {"cmisc_tcpConnect_proxyauth_title", "Zor Viewer - Autenticación del proxy"},
    {"cmisc_tcpConnect_tip", "La conexión usará una conexión TCP/IP directa."},
    {"cmisc_tcpconnect_param_proxypassword",
     "La contraseña para autenticarse en un servidor proxy."},
    {"cmisc_tcpconnect_param_proxyserver_unix",
     "La dirección IP de un servidor proxy o _env_ para usar las variables de entorno "
     "habituales del proxy."},
    {"cmisc_tcpconnect_param_proxytype",
     "Si el servidor proxy es un proxy HTTP (httpconnect) o SOCKS5 (socks)."},
    {"cmisc_tcpconnect_param_proxyusername",
     "El nombre de usuario para autenticarse en un servidor proxy."},
  };

  const plat::Message fr[] = {
    {"cmisc_fileoptions_usage", "Charger les paramètres depuis FICHIER."},
    {"cmisc_proxy_AuthenticationFailed",
     "Le proxy a refusé le nom d'utilisateur et le mot de passe fournis. Vérifiez qu'ils "
     "sont corrects, puis réessayez."},
    {"cmisc_proxy_AuthenticationRequired",
     "Le proxy exige un nom d'utilisateur et un mot de passe."},
    {"cmisc_proxy_AuthenticationUnsupported",
     "Le proxy exige un nom d'utilisateur et un mot de passe dans un format que cette "
     "version de Zor ne prend pas en charge."},
    {"cmisc_proxy_BadProtocol",
     "Zor Viewer n'a pas pu négocier de connexion avec le proxy en raison d'une erreur de "
     "protocole."},
    {"cmisc_proxy_ConnectDenied",
     "Le proxy a refusé de vous connecter à Zor Server. Si vous ne pouvez pas "
     "reconfigurer le proxy, changer le port d'écoute de Zor Server peut aider."},
    {"cmisc_proxy_ConnectFailed",
     "Le proxy n'a pas pu vous connecter à Zor Server. Vérifiez que Zor Server est en "
     "cours d'exécution et que votre pare-feu n'empêche pas le proxy de s'y connecter."},
    {"cmisc_proxy_Failure", "Zor Viewer n'a pas pu négocier de connexion avec le proxy."},
    {"cmisc_tcpConnect_override", "Se connecter à \"%S\""},
    {"cmisc_tcpConnect_proxyauth_change", "L'authentification du proxy a changé."},
    {"cmisc_tcpConnect_proxyauth_server", "Serveur proxy :"},
    {"cmisc_tcpConnect_proxyauth_title", "Zor Viewer - Authentification du proxy"},
    {"cmisc_tcpConnect_tip", "La connexion utilisera une connexion TCP/IP directe."},
    {"cmisc_tcpconnect_param_proxypassword",
     "Le mot de passe à utiliser pour s'authentifier auprès d'un serveur proxy."},
    {"cmisc_tcpconnect_param_proxyserver_unix",
     "L'adresse IP d'un serveur proxy, ou _env_ pour utiliser les variables "
     "d'environnement habituelles du proxy."},
    {"cmisc_tcpconnect_param_proxytype",
     "Si le serveur proxy est un proxy HTTP (httpconnect) ou SOCKS5 (socks)."},
    {"cmisc_tcpconnect_param_proxyusername",
     "Le nom d'utilisateur pour s'authentifier auprès d'un serveur proxy."},
  };

  PLAT_MESSAGE_TABLES(cmiscTables, en, de, es, fr);

}

namespace cmisc {

  void registerTranslations() { cmiscTables.registerOnce(); }

}
