/*
 * Holds this library's texts in four languages and hands them to the message catalogue. Each table
 * pairs keys with texts, and code elsewhere, such as the virtual media menu entry, names just the
 * key, so a key has to be spelt alike in the tables that carry it. registerTranslations has to run
 * before the first lookup, as the constructor of InfoDlg makes sure by calling it ahead of its
 * labels. The tables are constant data that lives as long as the program, so pointers into them
 * stay valid.
 */
#include "libs/cmisc/Messages.h"

#include "lib1/plat/Messages.h"

namespace {

  // The English table is the fullest, with 36 keys; the other three have 29 each. Keys stand in
  // byte order, capitals before small letters, so the tcpConnect keys precede the tcpconnect ones;
  // a new key fits in by the same rule. Long texts are split into adjacent literals that the
  // compiler joins, so each piece but the last ends with its own space: "are " and "correct" give
  // "are correct". A comma lost between key and text would join those two in the same way and
  // still compile.
  const plat::Message en[] = {
    {"cmisc_fileoptions_usage", "Load parameters from FILE."},
    {"cmisc_ncd_recent", "Recent"},
    {"cmisc_ncd_search", "Search"},
    {"cmisc_param_mruentries", "The number of host computer network addresses to remember."},
    {"cmisc_param_useaddrbook", "Save connections to Zor Address Book, if it is installed."},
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
    {"cmisc_saveconn_f8menu", "S&ave Connection..."},
    {"cmisc_saveconn_include_password",
     "Do you want to include the password in this configuration file?\nStoring the password is "
     "more convenient but poses a security risk."},
    {"cmisc_saveconn_savefiledlg_button", "Save"},
    {"cmisc_saveconn_savefiledlg_confirmoverwrite",
     "%S already exists.\nDo you want to replace it?"},
    {"cmisc_saveconn_savefiledlg_title", "Save Connection"},
    {"cmisc_saveconn_tb", "Save connection"},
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
    {"cmisc_virtualmedia_f8menu", "&Virtual Media..."},
    {"cmisc_virtualmedia_propdlg_drivetype_cdrom", "CD-ROM Drive"},
    {"cmisc_virtualmedia_propdlg_drivetype_harddisk", "Disk"},
    {"cmisc_virtualmedia_propdlg_label_blocksize", "Block Size (bytes):"},
    {"cmisc_virtualmedia_propdlg_label_drivetype", "Drive Type:"},
    {"cmisc_virtualmedia_unix_check_readonly", "Read-only:"},
    {"cmisc_virtualmedia_unix_info", "Enter the device or disk image file to share"},
    {"cmisc_virtualmedia_unix_invaliddiskimage", "Invalid disk image %S"},
    {"cmisc_virtualmedia_unix_title", "Zor Virtual Media: choose device"},
  };

  // The German table lacks cmisc_param_useaddrbook and the six cmisc_saveconn keys, so tables must
  // be matched by key and not by index: entry 4 is the address book parameter in English but
  // cmisc_proxy_AuthenticationFailed here. Each "%S" is a place that the code using the text fills
  // in, so a translation keeps it, though it may stand elsewhere in the sentence. Umlauts are
  // written straight into the literals, so the file has to keep its encoding when it is saved. The
  // user is addressed as "Sie" throughout.
  const plat::Message de[] = {
    {"cmisc_fileoptions_usage", "Parameter aus DATEI laden."},
    {"cmisc_ncd_recent", "Zuletzt verwendet"},
    {"cmisc_ncd_search", "Suche"},
    {"cmisc_param_mruentries", "Die Anzahl der Netzwerkadressen von Hostcomputern, die gespeichert werden."},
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
    {"cmisc_virtualmedia_f8menu", "&Virtuelle Medien..."},
    {"cmisc_virtualmedia_propdlg_drivetype_cdrom", "CD-ROM-Laufwerk"},
    {"cmisc_virtualmedia_propdlg_drivetype_harddisk", "Festplatte"},
    {"cmisc_virtualmedia_propdlg_label_blocksize", "Blockgröße (Bytes):"},
    {"cmisc_virtualmedia_propdlg_label_drivetype", "Laufwerkstyp:"},
    {"cmisc_virtualmedia_unix_check_readonly", "Schreibgeschützt:"},
    {"cmisc_virtualmedia_unix_info", "Geben Sie das Gerät oder die Datenträgerabbilddatei zur Freigabe ein"},
    {"cmisc_virtualmedia_unix_invaliddiskimage", "Ungültiges Datenträgerabbild %S"},
    {"cmisc_virtualmedia_unix_title", "Zor Virtuelle Medien: Gerät wählen"},
  };

  // The Spanish table has the same 29 keys in the same order as the German one. Words that the
  // user has to type as a parameter value stay untranslated: "_env_" for the proxy server,
  // "httpconnect" and "socks" for the proxy type. A translated word there would describe a setting
  // that the parameter's English text does not offer. ARCHIVO in the usage text, by contrast, just
  // stands for a file name, so it is translated like DATEI and FICHIER in the other tables.
  const plat::Message es[] = {
    {"cmisc_fileoptions_usage", "Cargar parámetros desde ARCHIVO."},
    {"cmisc_ncd_recent", "Recientes"},
    {"cmisc_ncd_search", "Buscar"},
    {"cmisc_param_mruentries", "El número de direcciones de red de equipos host que se recordarán."},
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
    {"cmisc_virtualmedia_f8menu", "Medios &virtuales..."},
    {"cmisc_virtualmedia_propdlg_drivetype_cdrom", "Unidad de CD-ROM"},
    {"cmisc_virtualmedia_propdlg_drivetype_harddisk", "Disco"},
    {"cmisc_virtualmedia_propdlg_label_blocksize", "Tamaño de bloque (bytes):"},
    {"cmisc_virtualmedia_propdlg_label_drivetype", "Tipo de unidad:"},
    {"cmisc_virtualmedia_unix_check_readonly", "Solo lectura:"},
    {"cmisc_virtualmedia_unix_info", "Introduzca el dispositivo o el archivo de imagen de disco que desea compartir"},
    {"cmisc_virtualmedia_unix_invaliddiskimage", "Imagen de disco no válida %S"},
    {"cmisc_virtualmedia_unix_title", "Zor Medios virtuales: elegir dispositivo"},
  };

  // The French table again has those 29 keys, so a text added for one of the three translations is
  // best added to all of them. Labels that end in a colon have a space before it, as French
  // spelling wants, while the other languages have none. In the menu text the "&" marks the next
  // letter as the shortcut: it stands before the v of "virtuels", and V is also the letter in the
  // other languages, so the entry answers to the same key in all four.
  const plat::Message fr[] = {
    {"cmisc_fileoptions_usage", "Charger les paramètres depuis FICHIER."},
    {"cmisc_ncd_recent", "Récents"},
    {"cmisc_ncd_search", "Rechercher"},
    {"cmisc_param_mruentries", "Le nombre d'adresses réseau d'ordinateurs hôtes à mémoriser."},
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
    {"cmisc_virtualmedia_f8menu", "Médias &virtuels..."},
    {"cmisc_virtualmedia_propdlg_drivetype_cdrom", "Lecteur de CD-ROM"},
    {"cmisc_virtualmedia_propdlg_drivetype_harddisk", "Disque"},
    {"cmisc_virtualmedia_propdlg_label_blocksize", "Taille de bloc (octets) :"},
    {"cmisc_virtualmedia_propdlg_label_drivetype", "Type de lecteur :"},
    {"cmisc_virtualmedia_unix_check_readonly", "Lecture seule :"},
    {"cmisc_virtualmedia_unix_info", "Entrez le périphérique ou le fichier image disque à partager"},
    {"cmisc_virtualmedia_unix_invaliddiskimage", "Image disque non valide %S"},
    {"cmisc_virtualmedia_unix_title", "Zor Médias virtuels : choisir le périphérique"},
  };

  // Gathers the four arrays under one name, English first. A further language needs its own array
  // above and its name in this list; an array that is defined but not listed here would not reach
  // the catalogue through cmiscTables. The arrays and cmiscTables are in the unnamed namespace, so
  // other files cannot refer to them and short names such as "en" cannot clash with those of
  // another library's tables. Code outside gets at the texts by calling registerTranslations and
  // then looking up a key.
  PLAT_MESSAGE_TABLES(cmiscTables, en, de, es, fr);

}

namespace cmisc {

  // Callers need not know whether someone registered the texts before them: each InfoDlg calls
  // this in its constructor, so a second window calls it a second time, and registerOnce is there
  // to take such repeated calls. Code that looks up one of these keys should therefore call this
  // itself first, and not count on another window having been opened earlier. A text looked up too
  // soon, for instance while building a dialog title, would be sought before the tables are known.
  void registerTranslations() { cmiscTables.registerOnce(); }

}
