/*
 * Holds the viewer's texts in four languages and offers them for registration. Each array pairs a
 * message id with its text, and all four carry the same ids in the same order, so they can be
 * compared entry by entry. The arrays are gathered into one object, vwrTables, and
 * registerTranslations passes the call on to it. Everything but that function sits in an unnamed
 * namespace, so other code can reach the texts only after registration and by id, not through the
 * arrays. An id is therefore a contract: renaming one means changing it in all four arrays and
 * wherever it is looked up.
 */
#include "libs/vwr/Messages.h"

#include "lib1/plat/Messages.h"

namespace {

  // The ids stand in ascending byte order, and the other arrays follow the same order; put a new
  // entry in its sorted place in each of them. In the vwr_enc_ group five choices have a label and
  // a longer text under the same id with _tip added, while vwr_enc_tip_fmt and vwr_enc_tip_header
  // stand alone. Long texts are split into adjacent literals, which the compiler joins with
  // nothing between them. The space at the end of a piece is thus part of the text: without it,
  // "example if " and "the host" would run together as "ifthe".
  const plat::Message en[] = {
    {"vwr_configuration_connection_params", "Connection parameters"},
    {"vwr_conn_close_unexpected", "The connection closed unexpectedly."},
    {"vwr_conn_type_incoming", "Incoming"},
    {"vwr_conn_type_unknown", "Unknown"},
    {"vwr_desc_acceptbell", "Produce a system beep on request by the host computer."},
    {"vwr_desc_autoreconnect",
     "Automatically reconnect to Zor Server in certain circumstances, for example if "
     "the host computer is logged or switched out."},
    {"vwr_desc_autoselect",
     "Automatically balance picture quality with performance according to the speed of "
     "the network."},
    {"vwr_desc_clientcuttext",
     "Allow a connected user to paste text to the host computer, if Zor Server "
     "provides this feature."},
    {"vwr_desc_colorlevel",
     "If picture quality is not automatically determined, or full color mandated, "
     "choose to display the host computer's desktop using 8 colors (rgb111), 64 colors "
     "(rgb222), 256 colors (pal8), or in full color (full)."},
    {"vwr_desc_dotwhennocursor",
     "Show a dot cursor when an application running on the host computer has an "
     "invisible cursor."},
    {"vwr_desc_emulate2",
     "Allow a connected user to emulate a missing right mouse button by holding down "
     "the Ctrl key while clicking."},
    {"vwr_desc_emulate3",
     "Allow a connected user to emulate a missing middle mouse button by clicking left "
     "and right buttons simultaneously."},
    {"vwr_desc_encryption",
     "Request that connections either be encrypted (AlwaysMaximum | AlwaysOn | "
     "PreferOn), be unencrypted (PreferOff) or let Zor Server choose (Server), if Zor "
     "Server provides this feature."},
    {"vwr_desc_fullcolor",
     "Always show the host computer's desktop in full color unless the picture quality "
     "is automatically determined."},
    {"vwr_desc_fullscreen",
     "Show the host computer's desktop in full screen mode.  Use the toolbar or F8 "
     "menu to return to windowed mode."},
    {"vwr_desc_fullscreenchangeresolution",
     "Change the resolution of this computer's monitor to that of the host computer "
     "when in full screen mode."},
    {"vwr_desc_idhash", "Expected identity of the Zor Server, as a 64-bit hash"},
    {"vwr_desc_macsendspecialkeys",
     "Send system shortcuts such as Cmd+Tab and the Spotlight shortcut to the host "
     "computer."},
    {"vwr_desc_monitormac",
     "The monitor to use when entering full-screen mode if UseAllMonitors is off.  -1 "
     "means the monitor the window is on currently, 0 means the primary monitor"},
    {"vwr_desc_monitorwin", "The monitor on which to display the Zor Viewer application window."},
    {"vwr_desc_pointercornersnapthreshold",
     "A number of pixels from each corner of the Zor Viewer application window "
     "defining a region in which special effects may be triggered on host computers "
     "running the latest operating systems."},
    {"vwr_desc_pointereventinterval",
     "The number of milliseconds to wait between sending consecutive mouse movement "
     "events to the host computer."},
    {"vwr_desc_preferredencoding",
     "If performance is not automatically determined, request a particular encoding "
     "for screen updates."},
    {"vwr_desc_protocolversion",
     "The maximum protocol version number to support, or empty for the default."},
    {"vwr_desc_relativeptr",
     "Synchronize the mouse cursors of this computer and the host computer, if they "
     "are separate and one is diverging from the other."},
    {"vwr_desc_scaling",
     "Scale the host computer's desktop relative to the size of the Zor Viewer "
     "application window (Fit | AspectFit | <width>x<height> | <width>x | x<height> | "
     "<percentage size>%% | <percentage width>%%x<percentage height>%%), or None to "
     "not scale."},
    {"vwr_desc_securitynotificationtimeout",
     "The number of milliseconds to display the encryption status to a newly-connected "
     "user, or 0 to not display the encryption status."},
    {"vwr_desc_sendkeyevents",
     "Allow a connected user to exercise control using the keyboard, if Zor Server "
     "provides this feature."},
    {"vwr_desc_sendmediakeys", "Send media keys such as Play and Volume Up to the host computer."},
    {"vwr_desc_sendprimary",
     "Send the primary selection to Zor Server in preference to the clipboard "
     "selection."},
    {"vwr_desc_sendptrevents",
     "Allow a connected user to exercise control using the mouse, if Zor Server "
     "provides this feature."},
    {"vwr_desc_servercuttext",
     "Allow a connected user to copy and paste text from the host computer to this "
     "computer, if Zor Server provides this feature."},
    {"vwr_desc_shared",
     "Share the host computer's desktop with other users connected at the same time, "
     "if Zor Server permits sharing."},
    {"vwr_desc_suppressime",
     "Suppress local Input Method Editors (IMEs), so that text can be entered using "
     "Zor Server IMEs"},
    {"vwr_desc_useallmonitors",
     "Display the host computer's desktop across all available monitors when the Zor "
     "Viewer application window is in full screen mode."},
    {"vwr_desc_uselocalcursor",
     "Show just one mouse cursor, rather than the cursors of this computer and of the "
     "host computer separately."},
    {"vwr_desc_username",
     "The user name with which to authenticate to Zor Server, if one is required."},
    {"vwr_desc_verifyid",
     "Always warn a connecting user about the Zor Server signature (2), only warn if "
     "the signature is absent or has changed (1), or never warn (0)."},
    {"vwr_desc_warnunencrypted", "Warn a connecting user that the connection will be unencrypted."},
    {"vwr_desc_winsendspecialkeys",
     "Send the following keys and key combinations to the host computer: Windows, "
     "PrtScn, Alt+Tab, Alt+Esc, Ctrl+Esc"},
    {"vwr_enc_always_maximum", "Always maximum"},
    {"vwr_enc_always_maximum_tip", "Support only maximum-strength encryption"},
    {"vwr_enc_always_on", "Always on"},
    {"vwr_enc_always_on_tip", "Do not support unencrypted connections"},
    {"vwr_enc_prefer_off", "Prefer off"},
    {"vwr_enc_prefer_off_tip", "Use an unencrypted connection if possible"},
    {"vwr_enc_prefer_on", "Prefer on"},
    {"vwr_enc_prefer_on_tip", "Use an encrypted connection if possible"},
    {"vwr_enc_server_choose", "Let Zor Server choose"},
    {"vwr_enc_server_choose_tip", "Use Zor Server's encryption preference"},
    {"vwr_enc_tip_fmt", "%1$S: %2$S"},
    {"vwr_enc_tip_header", "Configure encryption settings:"},
    {"vwr_line_speed", "%1$D kbit/s (RTT ~%2$Dms)"},
    {"vwr_param_grabkeyboard",
     "Always grab this computer's keyboard (2), only grab when the Zor Viewer "
     "application window is in full screen mode (1), or never grab (0)."},
    {"vwr_param_interpretdead",
     "Compose the keysym rather than sending the dead key and the key-to-be-modified "
     "separately."},
    {"vwr_param_scalingquality",
     "Render a scaled host computer desktop in high (3), medium (2), low (1), or "
     "standard (0) quality."},
    {"vwr_param_scrollwheelaccel", "Allow the mouse to scroll at the speed set by the system."},
    {"vwr_param_serverclipboard_gracetime",
     "A number of milliseconds to wait before discarding text copied from the host "
     "computer if Zor Viewer no longer has focus."},
    {"vwr_param_translatesun",
     "Translate the F11 to F37 keysyms used on Sun keyboards into what a normal "
     "keyboard might produce"},
    {"vwr_param_usedisplaycapture",
     "Allow key combinations such as Cmd+Tab to be sent to Zor Server when the Zor "
     "Viewer application window is in full screen mode."},
    {"vwr_param_uselegacyfullscreenmode",
     "Use legacy full screen mode in preference to native full screen mode on Mac OS X "
     "10.7 or later. Note you must restart Zor Viewer."},
    {"vwr_unknown_connection_method", "Unknown connection string"},
    {"vwr_viewer_app_name_r", "Zor® Viewer"},
    {"vwr_viewer_closed", "Zor Viewer closed"},
  };

  // Words that a user types as a setting's value stay as they are in English: AlwaysMaximum,
  // PreferOff, AspectFit, None, rgb111 and pal8 are the same in each language. So are setting
  // names such as UseAllMonitors and the numbers in parentheses that select a choice. What merely
  // describes is translated, including the words in angle brackets, so <width>x<height> becomes
  // <Breite>x<Höhe> with the x kept. Key names follow the local keyboard, as in Strg for Ctrl.
  // Accented letters stand directly in the literals, so saving the source in another encoding
  // would change the texts.
  const plat::Message de[] = {
    {"vwr_configuration_connection_params", "Verbindungsparameter"},
    {"vwr_conn_close_unexpected", "Die Verbindung wurde unerwartet beendet."},
    {"vwr_conn_type_incoming", "Eingehend"},
    {"vwr_conn_type_unknown", "Unbekannt"},
    {"vwr_desc_acceptbell", "Auf Anforderung des Host-Computers einen Systemton ausgeben."},
    {"vwr_desc_autoreconnect",
     "In bestimmten Situationen automatisch erneut eine Verbindung mit Zor Server "
     "herstellen, z. B. wenn sich der Benutzer am Host-Computer abmeldet oder der "
     "Benutzer gewechselt wird."},
    {"vwr_desc_autoselect",
     "Bildqualität und Leistung automatisch an die Geschwindigkeit des Netzwerks "
     "anpassen."},
    {"vwr_desc_clientcuttext",
     "Einem verbundenen Benutzer das Einfügen von Text auf dem Host-Computer erlauben, "
     "sofern Zor Server diese Funktion bietet."},
    {"vwr_desc_colorlevel",
     "Wenn die Bildqualität nicht automatisch bestimmt oder Vollfarbe vorgeschrieben "
     "wird, den Desktop des Host-Computers mit 8 Farben (rgb111), 64 Farben (rgb222), "
     "256 Farben (pal8) oder in Vollfarbe (full) anzeigen."},
    {"vwr_desc_dotwhennocursor",
     "Einen Punkt als Cursor anzeigen, wenn eine Anwendung auf dem Host-Computer einen "
     "unsichtbaren Cursor hat."},
    {"vwr_desc_emulate2",
     "Einem verbundenen Benutzer erlauben, eine fehlende rechte Maustaste durch "
     "Klicken bei gedrückter Strg-Taste zu emulieren."},
    {"vwr_desc_emulate3",
     "Einem verbundenen Benutzer erlauben, eine fehlende mittlere Maustaste durch "
     "gleichzeitiges Klicken der linken und rechten Maustaste zu emulieren."},
    {"vwr_desc_encryption",
     "Anfordern, dass Verbindungen verschlüsselt (AlwaysMaximum | AlwaysOn | PreferOn) "
     "oder unverschlüsselt (PreferOff) sind oder Zor Server die Wahl überlassen "
     "(Server), sofern Zor Server diese Funktion bietet."},
    {"vwr_desc_fullcolor",
     "Den Desktop des Host-Computers immer in Vollfarbe anzeigen, sofern die "
     "Bildqualität nicht automatisch bestimmt wird."},
    {"vwr_desc_fullscreen",
     "Den Desktop des Host-Computers im Vollbildmodus anzeigen.  Mit der Symbolleiste "
     "oder dem F8-Menü kehren Sie zum Fenstermodus zurück."},
    {"vwr_desc_fullscreenchangeresolution",
     "Im Vollbildmodus die Auflösung des Monitors dieses Computers an die des "
     "Host-Computers anpassen."},
    {"vwr_desc_idhash", "Erwartete Identität des Zor Server als 64-Bit-Hashwert"},
    {"vwr_desc_macsendspecialkeys",
     "Systemkürzel wie Cmd+Tab und das Spotlight-Kürzel an den Host-Computer senden."},
    {"vwr_desc_monitormac",
     "Der Monitor für den Vollbildmodus, wenn UseAllMonitors deaktiviert ist.  -1 "
     "steht für den Monitor, auf dem sich das Fenster gerade befindet, 0 für den "
     "Hauptmonitor"},
    {"vwr_desc_monitorwin",
     "Der Monitor, auf dem das Zor Viewer-Anwendungsfenster angezeigt wird."},
    {"vwr_desc_pointercornersnapthreshold",
     "Anzahl der Pixel von jeder Ecke des Zor Viewer-Anwendungsfensters, die einen "
     "Bereich festlegen, in dem auf Host-Computern mit den neuesten Betriebssystemen "
     "Spezialeffekte ausgelöst werden können."},
    {"vwr_desc_pointereventinterval",
     "Die Anzahl der Millisekunden zwischen aufeinanderfolgenden Mausbewegungen, die "
     "an den Host-Computer gesendet werden."},
    {"vwr_desc_preferredencoding",
     "Wenn die Leistung nicht automatisch bestimmt wird, eine bestimmte Codierung für "
     "Bildschirmaktualisierungen anfordern."},
    {"vwr_desc_protocolversion",
     "Die höchste unterstützte Protokollversion, oder leer für die "
     "Standardeinstellung."},
    {"vwr_desc_relativeptr",
     "Die Mauszeiger dieses Computers und des Host-Computers synchronisieren, wenn sie "
     "getrennt sind und voneinander abweichen."},
    {"vwr_desc_scaling",
     "Den Desktop des Host-Computers relativ zur Größe des Zor "
     "Viewer-Anwendungsfensters skalieren (Fit | AspectFit | <Breite>x<Höhe> | "
     "<Breite>x | x<Höhe> | <Prozentgröße>%% | <Prozentbreite>%%x<Prozenthöhe>%%) oder "
     "mit None nicht skalieren."},
    {"vwr_desc_securitynotificationtimeout",
     "Die Anzahl der Millisekunden, die der Verschlüsselungsstatus einem neu "
     "verbundenen Benutzer angezeigt wird, oder 0, um ihn nicht anzuzeigen."},
    {"vwr_desc_sendkeyevents",
     "Einem verbundenen Benutzer die Steuerung über die Tastatur erlauben, sofern Zor "
     "Server diese Funktion bietet."},
    {"vwr_desc_sendmediakeys",
     "Medientasten wie Wiedergabe und Lauter an den Host-Computer senden."},
    {"vwr_desc_sendprimary",
     "Die primäre Auswahl bevorzugt vor der Zwischenablage an Zor Server senden."},
    {"vwr_desc_sendptrevents",
     "Einem verbundenen Benutzer die Steuerung über die Maus erlauben, sofern Zor "
     "Server diese Funktion bietet."},
    {"vwr_desc_servercuttext",
     "Einem verbundenen Benutzer das Kopieren und Einfügen von Text vom Host-Computer "
     "auf diesen Computer erlauben, sofern Zor Server diese Funktion bietet."},
    {"vwr_desc_shared",
     "Den Desktop des Host-Computers mit anderen gleichzeitig verbundenen Benutzern "
     "teilen, sofern Zor Server dies zulässt."},
    {"vwr_desc_suppressime",
     "Lokale Eingabemethoden (IMEs) unterdrücken, damit Text mit den IMEs von Zor "
     "Server eingegeben werden kann"},
    {"vwr_desc_useallmonitors",
     "Den Desktop des Host-Computers im Vollbildmodus auf allen verfügbaren Monitoren "
     "anzeigen."},
    {"vwr_desc_uselocalcursor",
     "Nur einen Mauszeiger anzeigen statt der Zeiger dieses Computers und des "
     "Host-Computers getrennt."},
    {"vwr_desc_username",
     "Der Benutzername für die Authentifizierung bei Zor Server, falls erforderlich."},
    {"vwr_desc_verifyid",
     "Einen Benutzer beim Verbinden immer vor der Signatur von Zor Server warnen (2), "
     "nur warnen, wenn die Signatur fehlt oder sich geändert hat (1), oder nie warnen "
     "(0)."},
    {"vwr_desc_warnunencrypted",
     "Einen Benutzer beim Verbinden warnen, dass die Verbindung unverschlüsselt ist."},
    {"vwr_desc_winsendspecialkeys",
     "Die folgenden Tasten und Tastenkombinationen an den Host-Computer senden: "
     "Windows, Druck, Alt+Tab, Alt+Esc, Strg+Esc"},
    {"vwr_enc_always_maximum", "Immer maximal"},
    {"vwr_enc_always_maximum_tip", "Nur Verschlüsselung mit maximaler Stärke unterstützen"},
    {"vwr_enc_always_on", "Immer aktiviert"},
    {"vwr_enc_always_on_tip", "Keine unverschlüsselten Verbindungen unterstützen"},
    {"vwr_enc_prefer_off", "Bevorzugt deaktiviert"},
    {"vwr_enc_prefer_off_tip", "Wenn möglich eine unverschlüsselte Verbindung verwenden"},
    {"vwr_enc_prefer_on", "Bevorzugt aktiviert"},
    {"vwr_enc_prefer_on_tip", "Wenn möglich eine verschlüsselte Verbindung verwenden"},
    {"vwr_enc_server_choose", "Zor Server wählen lassen"},
    {"vwr_enc_server_choose_tip", "Die Verschlüsselungseinstellung von Zor Server verwenden"},
    {"vwr_enc_tip_fmt", "%1$S: %2$S"},
    {"vwr_enc_tip_header", "Verschlüsselungseinstellungen konfigurieren:"},
    {"vwr_line_speed", "%1$D KBit/s(RTT ~%2$D ms)"},
    {"vwr_param_grabkeyboard",
     "Immer die Tastatur von diesem Computer erfassen (2), nur erfassen, wenn das Zor "
     "Viewer-Anwendungsfenster im Vollbildmodus ist (1) oder nie erfassen (0)."},
    {"vwr_param_interpretdead",
     "Das Tastensymbol zusammensetzen, statt die Tottaste und die zu ändernde Taste "
     "getrennt zu senden."},
    {"vwr_param_scalingquality",
     "Einen skalierten Desktop des Host-Computers in hoher (3), mittlerer (2), "
     "niedriger (1) oder Standardqualität (0) darstellen."},
    {"vwr_param_scrollwheelaccel",
     "Die Maus mit der vom System eingestellten Geschwindigkeit scrollen lassen."},
    {"vwr_param_serverclipboard_gracetime",
     "Die Anzahl der Millisekunden, nach denen vom Host-Computer kopierter Text "
     "verworfen wird, wenn Zor Viewer nicht mehr den Fokus hat."},
    {"vwr_param_translatesun",
     "Die auf Sun-Tastaturen verwendeten Tastensymbole F11 bis F37 in die einer "
     "normalen Tastatur übersetzen"},
    {"vwr_param_usedisplaycapture",
     "Tastenkombinationen wie Cmd+Tab an Zor Server senden lassen, wenn das Zor "
     "Viewer-Anwendungsfenster im Vollbildmodus ist."},
    {"vwr_param_uselegacyfullscreenmode",
     "Unter Mac OS X 10.7 oder höher den herkömmlichen Vollbildmodus statt des nativen "
     "verwenden. Zor Viewer muss dazu neu gestartet werden."},
    {"vwr_unknown_connection_method", "Unbekannte Verbindungszeichenfolge"},
    {"vwr_viewer_app_name_r", "Zor® Viewer"},
    {"vwr_viewer_closed", "Zor Viewer geschlossen"},
  };

  // The placeholders must agree with the English ones in number and type, because the caller
  // passes the same arguments whatever the language. They are numbered, so a translation may move
  // them within the sentence: in vwr_line_speed, 1 is the rate and 2 the round-trip time wherever
  // they stand. With 5000 and 20 the Spanish text reads "5000 kbit/s (RTT ~20 ms)". The percent
  // signs in vwr_desc_scaling are doubled in all four languages, the usual way to write a literal
  // percent sign in a format string; keep them doubled when editing.
  const plat::Message es[] = {
    {"vwr_configuration_connection_params", "Parámetros de conexión"},
    {"vwr_conn_close_unexpected", "La conexión se ha cerrado de forma inesperada."},
    {"vwr_conn_type_incoming", "Entrante"},
    {"vwr_conn_type_unknown", "Desconocida"},
    {"vwr_desc_acceptbell", "Emitir un pitido del sistema cuando lo solicite el equipo host."},
    {"vwr_desc_autoreconnect",
     "Volver a conectar automáticamente con Zor Server en determinadas circunstancias, "
     "por ejemplo si se cierra la sesión o se cambia de usuario en el equipo host."},
    {"vwr_desc_autoselect",
     "Equilibrar automáticamente la calidad de imagen y el rendimiento según la "
     "velocidad de la red."},
    {"vwr_desc_clientcuttext",
     "Permitir que un usuario conectado pegue texto en el equipo host, si Zor Server "
     "ofrece esta función."},
    {"vwr_desc_colorlevel",
     "Si la calidad de imagen no se determina automáticamente ni se exige el color "
     "completo, mostrar el escritorio del equipo host con 8 colores (rgb111), 64 "
     "colores (rgb222), 256 colores (pal8) o en color completo (full)."},
    {"vwr_desc_dotwhennocursor",
     "Mostrar un cursor de punto cuando una aplicación del equipo host tenga el cursor "
     "invisible."},
    {"vwr_desc_emulate2",
     "Permitir que un usuario conectado emule un botón derecho del ratón ausente "
     "manteniendo pulsada la tecla Ctrl al hacer clic."},
    {"vwr_desc_emulate3",
     "Permitir que un usuario conectado emule un botón central del ratón ausente "
     "pulsando a la vez los botones izquierdo y derecho."},
    {"vwr_desc_encryption",
     "Solicitar que las conexiones estén cifradas (AlwaysMaximum | AlwaysOn | "
     "PreferOn), sin cifrar (PreferOff) o que elija Zor Server (Server), si Zor Server "
     "ofrece esta función."},
    {"vwr_desc_fullcolor",
     "Mostrar siempre el escritorio del equipo host en color completo, salvo que la "
     "calidad de imagen se determine automáticamente."},
    {"vwr_desc_fullscreen",
     "Mostrar el escritorio del equipo host en modo de pantalla completa.  Use la "
     "barra de herramientas o el menú F8 para volver al modo de ventana."},
    {"vwr_desc_fullscreenchangeresolution",
     "Cambiar la resolución del monitor de este equipo a la del equipo host en el modo "
     "de pantalla completa."},
    {"vwr_desc_idhash", "Identidad esperada de Zor Server, como hash de 64 bits"},
    {"vwr_desc_macsendspecialkeys",
     "Enviar al equipo host los atajos del sistema, como Cmd+Tab y el atajo de "
     "Spotlight."},
    {"vwr_desc_monitormac",
     "El monitor que se usará al entrar en pantalla completa si UseAllMonitors está "
     "desactivado.  -1 es el monitor en el que está la ventana, 0 es el monitor "
     "principal"},
    {"vwr_desc_monitorwin",
     "El monitor en el que se mostrará la ventana de aplicación de Zor Viewer."},
    {"vwr_desc_pointercornersnapthreshold",
     "Número de píxeles desde cada esquina de la ventana de aplicación de Zor Viewer "
     "que define una zona en la que pueden activarse efectos especiales en equipos "
     "host con los sistemas operativos más recientes."},
    {"vwr_desc_pointereventinterval",
     "Número de milisegundos de espera entre movimientos consecutivos del ratón "
     "enviados al equipo host."},
    {"vwr_desc_preferredencoding",
     "Si el rendimiento no se determina automáticamente, solicitar una codificación "
     "concreta para las actualizaciones de pantalla."},
    {"vwr_desc_protocolversion",
     "La versión máxima del protocolo admitida, o vacío para la predeterminada."},
    {"vwr_desc_relativeptr",
     "Sincronizar los cursores del ratón de este equipo y del equipo host si están "
     "separados y uno se aleja del otro."},
    {"vwr_desc_scaling",
     "Escalar el escritorio del equipo host según el tamaño de la ventana de "
     "aplicación de Zor Viewer (Fit | AspectFit | <ancho>x<alto> | <ancho>x | x<alto> "
     "| <tamaño porcentual>%% | <ancho porcentual>%%x<alto porcentual>%%), o None para "
     "no escalar."},
    {"vwr_desc_securitynotificationtimeout",
     "Número de milisegundos que se muestra el estado del cifrado a un usuario recién "
     "conectado, o 0 para no mostrarlo."},
    {"vwr_desc_sendkeyevents",
     "Permitir que un usuario conectado controle el equipo con el teclado, si Zor "
     "Server ofrece esta función."},
    {"vwr_desc_sendmediakeys",
     "Enviar al equipo host las teclas multimedia, como Reproducir y Subir volumen."},
    {"vwr_desc_sendprimary",
     "Enviar a Zor Server la selección principal en lugar del portapapeles."},
    {"vwr_desc_sendptrevents",
     "Permitir que un usuario conectado controle el equipo con el ratón, si Zor Server "
     "ofrece esta función."},
    {"vwr_desc_servercuttext",
     "Permitir que un usuario conectado copie y pegue texto del equipo host en este "
     "equipo, si Zor Server ofrece esta función."},
    {"vwr_desc_shared",
     "Compartir el escritorio del equipo host con otros usuarios conectados al mismo "
     "tiempo, si Zor Server lo permite."},
    {"vwr_desc_suppressime",
     "Suprimir los editores de métodos de entrada (IME) locales para poder escribir "
     "texto con los IME de Zor Server"},
    {"vwr_desc_useallmonitors",
     "Mostrar el escritorio del equipo host en todos los monitores disponibles cuando "
     "la ventana de aplicación de Zor Viewer esté en pantalla completa."},
    {"vwr_desc_uselocalcursor",
     "Mostrar un solo cursor del ratón, en lugar de los cursores de este equipo y del "
     "equipo host por separado."},
    {"vwr_desc_username",
     "El nombre de usuario con el que autenticarse en Zor Server, si es necesario."},
    {"vwr_desc_verifyid",
     "Advertir siempre al usuario que se conecta sobre la firma de Zor Server (2), "
     "advertir solo si la firma falta o ha cambiado (1), o no advertir nunca (0)."},
    {"vwr_desc_warnunencrypted",
     "Advertir al usuario que se conecta de que la conexión no estará cifrada."},
    {"vwr_desc_winsendspecialkeys",
     "Enviar al equipo host las siguientes teclas y combinaciones: Windows, ImprPant, "
     "Alt+Tab, Alt+Esc, Ctrl+Esc"},
    {"vwr_enc_always_maximum", "Siempre máximo"},
    {"vwr_enc_always_maximum_tip", "Admitir solo el cifrado de máxima seguridad"},
    {"vwr_enc_always_on", "Siempre activado"},
    {"vwr_enc_always_on_tip", "No admitir conexiones sin cifrar"},
    {"vwr_enc_prefer_off", "Preferiblemente desactivado"},
    {"vwr_enc_prefer_off_tip", "Usar una conexión sin cifrar si es posible"},
    {"vwr_enc_prefer_on", "Preferiblemente activado"},
    {"vwr_enc_prefer_on_tip", "Usar una conexión cifrada si es posible"},
    {"vwr_enc_server_choose", "Dejar que elija Zor Server"},
    {"vwr_enc_server_choose_tip", "Usar la preferencia de cifrado de Zor Server"},
    {"vwr_enc_tip_fmt", "%1$S: %2$S"},
    {"vwr_enc_tip_header", "Configurar el cifrado:"},
    {"vwr_line_speed", "%1$D kbit/s (RTT ~%2$D ms)"},
    {"vwr_param_grabkeyboard",
     "Captar siempre el teclado de este equipo (2), captar solo cuando la ventana de "
     "aplicación de Zor Viewer esté en modo de pantalla completa (1) o no captar nunca "
     "(0)."},
    {"vwr_param_interpretdead",
     "Componer el símbolo de tecla en lugar de enviar por separado la tecla muerta y "
     "la tecla que modifica."},
    {"vwr_param_scalingquality",
     "Representar el escritorio escalado del equipo host con calidad alta (3), media "
     "(2), baja (1) o estándar (0)."},
    {"vwr_param_scrollwheelaccel",
     "Permitir que el ratón se desplace a la velocidad definida por el sistema."},
    {"vwr_param_serverclipboard_gracetime",
     "Número de milisegundos de espera antes de descartar el texto copiado del equipo "
     "host si Zor Viewer ya no tiene el foco."},
    {"vwr_param_translatesun",
     "Traducir los símbolos de tecla F11 a F37 de los teclados Sun a lo que produciría "
     "un teclado normal"},
    {"vwr_param_usedisplaycapture",
     "Permitir enviar a Zor Server combinaciones como Cmd+Tab cuando la ventana de "
     "aplicación de Zor Viewer esté en pantalla completa."},
    {"vwr_param_uselegacyfullscreenmode",
     "Usar el modo de pantalla completa heredado en lugar del nativo en Mac OS X 10.7 "
     "o posterior. Debe reiniciar Zor Viewer."},
    {"vwr_unknown_connection_method", "Cadena de conexión desconocida"},
    {"vwr_viewer_app_name_r", "Zor® Viewer"},
    {"vwr_viewer_closed", "Zor Viewer cerrado"},
  };

  // Punctuation belongs to the translation, which is why even a text as small as vwr_enc_tip_fmt
  // has an entry. French puts a space before the colon, so a label A and a tip B give "A : B" here
  // and "A: B" in the other three languages. A caller that joined the two parts itself would lose
  // this. The wording may also be arranged differently, as in vwr_param_grabkeyboard, which begins
  // each choice with its number, as long as 2, 1 and 0 keep the meanings they have in English.
  const plat::Message fr[] = {
    {"vwr_configuration_connection_params", "Paramètres de connexion"},
    {"vwr_conn_close_unexpected", "Fermeture inattendue de la connexion."},
    {"vwr_conn_type_incoming", "Entrante"},
    {"vwr_conn_type_unknown", "Inconnue"},
    {"vwr_desc_acceptbell", "Émettre un bip système à la demande de l'ordinateur hôte."},
    {"vwr_desc_autoreconnect",
     "Se reconnecter automatiquement à Zor Server dans certains cas, par exemple si "
     "l'utilisateur de l'ordinateur hôte se déconnecte ou change de session."},
    {"vwr_desc_autoselect",
     "Équilibrer automatiquement la qualité d'image et les performances selon la "
     "vitesse du réseau."},
    {"vwr_desc_clientcuttext",
     "Autoriser un utilisateur connecté à coller du texte sur l'ordinateur hôte, si "
     "Zor Server offre cette fonction."},
    {"vwr_desc_colorlevel",
     "Si la qualité d'image n'est pas déterminée automatiquement ou si la couleur "
     "complète n'est pas imposée, afficher le bureau de l'ordinateur hôte en 8 "
     "couleurs (rgb111), 64 couleurs (rgb222), 256 couleurs (pal8) ou en couleurs "
     "complètes (full)."},
    {"vwr_desc_dotwhennocursor",
     "Afficher un curseur en forme de point lorsqu'une application de l'ordinateur "
     "hôte a un curseur invisible."},
    {"vwr_desc_emulate2",
     "Autoriser un utilisateur connecté à émuler un bouton droit de souris absent en "
     "maintenant la touche Ctrl enfoncée pendant le clic."},
    {"vwr_desc_emulate3",
     "Autoriser un utilisateur connecté à émuler un bouton central de souris absent en "
     "cliquant simultanément sur les boutons gauche et droit."},
    {"vwr_desc_encryption",
     "Demander que les connexions soient chiffrées (AlwaysMaximum | AlwaysOn | "
     "PreferOn), non chiffrées (PreferOff) ou laisser Zor Server choisir (Server), si "
     "Zor Server offre cette fonction."},
    {"vwr_desc_fullcolor",
     "Toujours afficher le bureau de l'ordinateur hôte en couleurs complètes, sauf si "
     "la qualité d'image est déterminée automatiquement."},
    {"vwr_desc_fullscreen",
     "Afficher le bureau de l'ordinateur hôte en plein écran.  Utilisez la barre "
     "d'outils ou le menu F8 pour revenir au mode fenêtré."},
    {"vwr_desc_fullscreenchangeresolution",
     "En plein écran, adapter la résolution du moniteur de cet ordinateur à celle de "
     "l'ordinateur hôte."},
    {"vwr_desc_idhash", "Identité attendue de Zor Server, sous forme de hachage de 64 bits"},
    {"vwr_desc_macsendspecialkeys",
     "Envoyer à l'ordinateur hôte les raccourcis système tels que Cmd+Tab et le "
     "raccourci Spotlight."},
    {"vwr_desc_monitormac",
     "Le moniteur à utiliser en plein écran si UseAllMonitors est désactivé.  -1 "
     "désigne le moniteur où se trouve la fenêtre, 0 le moniteur principal"},
    {"vwr_desc_monitorwin", "Le moniteur sur lequel afficher la fenêtre d'application Zor Viewer."},
    {"vwr_desc_pointercornersnapthreshold",
     "Nombre de pixels depuis chaque coin de la fenêtre d'application Zor Viewer "
     "définissant une zone où des effets spéciaux peuvent être déclenchés sur les "
     "ordinateurs hôtes dotés des systèmes d'exploitation les plus récents."},
    {"vwr_desc_pointereventinterval",
     "Nombre de millisecondes d'attente entre deux mouvements de souris consécutifs "
     "envoyés à l'ordinateur hôte."},
    {"vwr_desc_preferredencoding",
     "Si les performances ne sont pas déterminées automatiquement, demander un codage "
     "particulier pour les mises à jour de l'écran."},
    {"vwr_desc_protocolversion",
     "Le numéro de version maximal du protocole à prendre en charge, ou vide pour la "
     "valeur par défaut."},
    {"vwr_desc_relativeptr",
     "Synchroniser les curseurs de souris de cet ordinateur et de l'ordinateur hôte "
     "s'ils sont distincts et s'écartent l'un de l'autre."},
    {"vwr_desc_scaling",
     "Mettre à l'échelle le bureau de l'ordinateur hôte selon la taille de la fenêtre "
     "d'application Zor Viewer (Fit | AspectFit | <largeur>x<hauteur> | <largeur>x | "
     "x<hauteur> | <taille en pourcentage>%% | <largeur en pourcentage>%%x<hauteur en "
     "pourcentage>%%), ou None pour ne pas mettre à l'échelle."},
    {"vwr_desc_securitynotificationtimeout",
     "Nombre de millisecondes pendant lesquelles l'état du chiffrement est affiché à "
     "un utilisateur qui vient de se connecter, ou 0 pour ne pas l'afficher."},
    {"vwr_desc_sendkeyevents",
     "Autoriser un utilisateur connecté à contrôler l'ordinateur avec le clavier, si "
     "Zor Server offre cette fonction."},
    {"vwr_desc_sendmediakeys",
     "Envoyer à l'ordinateur hôte les touches multimédia telles que Lecture et Volume "
     "+."},
    {"vwr_desc_sendprimary",
     "Envoyer à Zor Server la sélection principale de préférence au presse-papiers."},
    {"vwr_desc_sendptrevents",
     "Autoriser un utilisateur connecté à contrôler l'ordinateur avec la souris, si "
     "Zor Server offre cette fonction."},
    {"vwr_desc_servercuttext",
     "Autoriser un utilisateur connecté à copier du texte de l'ordinateur hôte et à le "
     "coller sur cet ordinateur, si Zor Server offre cette fonction."},
    {"vwr_desc_shared",
     "Partager le bureau de l'ordinateur hôte avec d'autres utilisateurs connectés en "
     "même temps, si Zor Server l'autorise."},
    {"vwr_desc_suppressime",
     "Désactiver les éditeurs de méthode d'entrée (IME) locaux afin de saisir du texte "
     "avec les IME de Zor Server"},
    {"vwr_desc_useallmonitors",
     "Afficher le bureau de l'ordinateur hôte sur tous les moniteurs disponibles "
     "lorsque la fenêtre d'application Zor Viewer est en plein écran."},
    {"vwr_desc_uselocalcursor",
     "Afficher un seul curseur de souris au lieu des curseurs distincts de cet "
     "ordinateur et de l'ordinateur hôte."},
    {"vwr_desc_username",
     "Le nom d'utilisateur pour s'authentifier auprès de Zor Server, si nécessaire."},
    {"vwr_desc_verifyid",
     "Toujours avertir l'utilisateur qui se connecte au sujet de la signature de Zor "
     "Server (2), avertir uniquement si la signature est absente ou a changé (1), ou "
     "ne jamais avertir (0)."},
    {"vwr_desc_warnunencrypted",
     "Avertir l'utilisateur qui se connecte que la connexion ne sera pas chiffrée."},
    {"vwr_desc_winsendspecialkeys",
     "Envoyer les touches et combinaisons suivantes à l'ordinateur hôte : Windows, "
     "Impr. écran, Alt+Tab, Alt+Échap, Ctrl+Échap"},
    {"vwr_enc_always_maximum", "Toujours maximal"},
    {"vwr_enc_always_maximum_tip", "Prendre en charge uniquement le chiffrement le plus fort"},
    {"vwr_enc_always_on", "Toujours actif"},
    {"vwr_enc_always_on_tip", "Ne pas prendre en charge les connexions non chiffrées"},
    {"vwr_enc_prefer_off", "De préférence inactif"},
    {"vwr_enc_prefer_off_tip", "Utiliser une connexion non chiffrée si possible"},
    {"vwr_enc_prefer_on", "De préférence actif"},
    {"vwr_enc_prefer_on_tip", "Utiliser une connexion chiffrée si possible"},
    {"vwr_enc_server_choose", "Laisser Zor Server choisir"},
    {"vwr_enc_server_choose_tip", "Utiliser la préférence de chiffrement de Zor Server"},
    {"vwr_enc_tip_fmt", "%1$S : %2$S"},
    {"vwr_enc_tip_header", "Configurer les paramètres de chiffrement :"},
    {"vwr_line_speed", "%1$D Kbit/s (RTT ~%2$Dms)"},
    {"vwr_param_grabkeyboard",
     "2 = Toujours capter le clavier de cet ordinateur. 1 = Capter uniquement lorsque "
     "la fenêtre d'application Zor Viewer est en plein écran. 0 = Ne jamais capter le "
     "clavier."},
    {"vwr_param_interpretdead",
     "Composer le symbole de touche au lieu d'envoyer séparément la touche morte et la "
     "touche à modifier."},
    {"vwr_param_scalingquality",
     "Afficher le bureau mis à l'échelle de l'ordinateur hôte en qualité haute (3), "
     "moyenne (2), basse (1) ou standard (0)."},
    {"vwr_param_scrollwheelaccel",
     "Permettre à la souris de défiler à la vitesse définie par le système."},
    {"vwr_param_serverclipboard_gracetime",
     "Nombre de millisecondes d'attente avant de supprimer le texte copié depuis "
     "l'ordinateur hôte si Zor Viewer n'a plus le focus."},
    {"vwr_param_translatesun",
     "Traduire les symboles de touche F11 à F37 des claviers Sun en ceux d'un clavier "
     "normal"},
    {"vwr_param_usedisplaycapture",
     "Autoriser l'envoi à Zor Server de combinaisons telles que Cmd+Tab lorsque la "
     "fenêtre d'application Zor Viewer est en plein écran."},
    {"vwr_param_uselegacyfullscreenmode",
     "Utiliser le mode plein écran hérité plutôt que le mode natif sous Mac OS X 10.7 "
     "ou ultérieur. Vous devez redémarrer Zor Viewer."},
    {"vwr_unknown_connection_method", "Chaîne de connexion inconnue"},
    {"vwr_viewer_app_name_r", "Zor® Viewer"},
    {"vwr_viewer_closed", "Zor Viewer s'est fermé"},
  };

  // Binds the four arrays to the one name used below. An array that is not listed here is not
  // referred to by anything, so a new language needs both its own array above and its name in this
  // list. The arrays have to be defined before this line, since their names are used in it.
  PLAT_MESSAGE_TABLES(vwrTables, en, de, es, fr);

}

namespace vwr {

  // The single entry point to the tables, with external linkage so that start-up code elsewhere
  // can call it. Call it before the first lookup of a vwr_ id that should find these texts.
  void registerTranslations() { vwrTables.registerOnce(); }

}
