/*
 * Supplies the ui library's texts in English, German, Spanish and French. Four arrays pair the
 * same keys with translated texts, a macro bundles them as uiTables, and the MessageCatalogue
 * constructor registers the bundle. A static registrar at the end runs that constructor during
 * static initialisation. A key added to one array has to be added to the other three, or those
 * languages lack the text.
 */
#include "lib2/ui/MessageCatalogue.h"

#include "lib1/plat/Messages.h"

namespace {

  // Keys stand in ascending byte order and the other arrays repeat that order, which makes a
  // missing line easy to spot. %S marks where a text is put in, and & stands directly before one
  // letter of a label. Wizard texts have keys of their own because some differ from the plain
  // buttons: Back and Next carry an arrow there.
  const plat::Message en[] = {
    {"ui_aboutdialog_title_fmt", "%S - About"},
    {"ui_button_apply", "Apply"},
    {"ui_button_back", "Back"},
    {"ui_button_cancel", "Cancel"},
    {"ui_button_continue", "Continue"},
    {"ui_button_finish", "Finish"},
    {"ui_button_help", "Help"},
    {"ui_button_next", "Next"},
    {"ui_button_no", "No"},
    {"ui_button_ok", "OK"},
    {"ui_button_open", "Open"},
    {"ui_button_save", "Save"},
    {"ui_button_yes", "Yes"},
    {"ui_getfileorfolderdialog_all_files_filter", "All Files"},
    {"ui_getfileorfolderdialog_cannot_copy", "This folder cannot be sent"},
    {"ui_getfileorfolderdialog_entire_folder", "Use &Entire Folder"},
    {"ui_getfileorfolderdialog_no_selection", "Please navigate into the folder you want to send."},
    {"ui_getfileorfolderdialog_non_filesystem", "Only file-system locations are supported"},
    {"ui_getfileorfolderdialog_send_confirm", "Do you want to send %S?"},
    {"ui_treeview_header_pending", "Loading..."},
    {"ui_wfiledialog_cancel", "Cancel"},
    {"ui_wfiledialog_ok", "OK"},
    {"ui_wfiledialog_path", "Path:"},
    {"ui_wfiledialog_show_hidden", "Show hidden items"},
    {"ui_wizard_apply_text", "Apply"},
    {"ui_wizard_back_text", "< Back"},
    {"ui_wizard_cancel_text", "Cancel"},
    {"ui_wizard_finish_text", "Finish"},
    {"ui_wizard_next_text", "Next >"},
  };

  // A translation may move the placeholder: %S ends the English question of
  // ui_getfileorfolderdialog_send_confirm but stands before the verb here, so the sentence can't
  // be built by gluing a name to its end. The & also moves with the wording, to G here where
  // English has E.
  const plat::Message de[] = {
    {"ui_aboutdialog_title_fmt", "%S - Info"},
    {"ui_button_apply", "Übernehmen"},
    {"ui_button_back", "Zurück"},
    {"ui_button_cancel", "Abbrechen"},
    {"ui_button_continue", "Fortfahren"},
    {"ui_button_finish", "Fertig stellen"},
    {"ui_button_help", "Hilfe"},
    {"ui_button_next", "Weiter"},
    {"ui_button_no", "Nein"},
    {"ui_button_ok", "OK"},
    {"ui_button_open", "Öffnen"},
    {"ui_button_save", "Speichern"},
    {"ui_button_yes", "Ja"},
    {"ui_getfileorfolderdialog_all_files_filter", "Alle Dateien"},
    {"ui_getfileorfolderdialog_cannot_copy", "Dieser Ordner kann nicht gesendet werden"},
    {"ui_getfileorfolderdialog_entire_folder", "&Ganzen Ordner verwenden"},
    {"ui_getfileorfolderdialog_no_selection",
     "Bitte wechseln Sie in den Ordner, den Sie senden möchten."},
    {"ui_getfileorfolderdialog_non_filesystem", "Nur Orte im Dateisystem werden unterstützt"},
    {"ui_getfileorfolderdialog_send_confirm", "Möchten Sie %S senden?"},
    {"ui_treeview_header_pending", "Wird geladen..."},
    {"ui_wfiledialog_cancel", "Abbrechen"},
    {"ui_wfiledialog_ok", "OK"},
    {"ui_wfiledialog_path", "Pfad:"},
    {"ui_wfiledialog_show_hidden", "Versteckte Objekte anzeigen"},
    {"ui_wizard_apply_text", "Übernehmen"},
    {"ui_wizard_back_text", "< Zurück"},
    {"ui_wizard_cancel_text", "Abbrechen"},
    {"ui_wizard_finish_text", "Fertig stellen"},
    {"ui_wizard_next_text", "Weiter >"},
  };

  // The opening question mark is part of the text. OK is translated as Aceptar, so code that tells
  // buttons apart has to go by key and not by the shown text.
  const plat::Message es[] = {
    {"ui_aboutdialog_title_fmt", "%S: Acerca de"},
    {"ui_button_apply", "Aplicar"},
    {"ui_button_back", "Atrás"},
    {"ui_button_cancel", "Cancelar"},
    {"ui_button_continue", "Continuar"},
    {"ui_button_finish", "Finalizar"},
    {"ui_button_help", "Ayuda"},
    {"ui_button_next", "Siguiente"},
    {"ui_button_no", "No"},
    {"ui_button_ok", "Aceptar"},
    {"ui_button_open", "Abrir"},
    {"ui_button_save", "Guardar"},
    {"ui_button_yes", "Sí"},
    {"ui_getfileorfolderdialog_all_files_filter", "Todos los archivos"},
    {"ui_getfileorfolderdialog_cannot_copy", "No se puede enviar esta carpeta"},
    {"ui_getfileorfolderdialog_entire_folder", "Usar la carpeta &entera"},
    {"ui_getfileorfolderdialog_no_selection", "Abra la carpeta que desea enviar."},
    {"ui_getfileorfolderdialog_non_filesystem",
     "Solo se admiten ubicaciones del sistema de archivos"},
    {"ui_getfileorfolderdialog_send_confirm", "¿Desea enviar %S?"},
    {"ui_treeview_header_pending", "Cargando..."},
    {"ui_wfiledialog_cancel", "Cancelar"},
    {"ui_wfiledialog_ok", "Aceptar"},
    {"ui_wfiledialog_path", "Ruta:"},
    {"ui_wfiledialog_show_hidden", "Mostrar elementos ocultos"},
    {"ui_wizard_apply_text", "Aplicar"},
    {"ui_wizard_back_text", "< Atrás"},
    {"ui_wizard_cancel_text", "Cancelar"},
    {"ui_wizard_finish_text", "Finalizar"},
    {"ui_wizard_next_text", "Siguiente >"},
  };

  // French sets a space before a colon and a question mark, so the spaces in "Chemin :" and "%S ?"
  // belong to the texts.
  const plat::Message fr[] = {
    {"ui_aboutdialog_title_fmt", "%S - À propos"},
    {"ui_button_apply", "Appliquer"},
    {"ui_button_back", "Précédent"},
    {"ui_button_cancel", "Annuler"},
    {"ui_button_continue", "Continuer"},
    {"ui_button_finish", "Terminer"},
    {"ui_button_help", "Aide"},
    {"ui_button_next", "Suivant"},
    {"ui_button_no", "Non"},
    {"ui_button_ok", "OK"},
    {"ui_button_open", "Ouvrir"},
    {"ui_button_save", "Enregistrer"},
    {"ui_button_yes", "Oui"},
    {"ui_getfileorfolderdialog_all_files_filter", "Tous les fichiers"},
    {"ui_getfileorfolderdialog_cannot_copy", "Ce dossier ne peut pas être envoyé"},
    {"ui_getfileorfolderdialog_entire_folder", "Utiliser le dossier &entier"},
    {"ui_getfileorfolderdialog_no_selection", "Ouvrez le dossier que vous voulez envoyer."},
    {"ui_getfileorfolderdialog_non_filesystem",
     "Seuls les emplacements du système de fichiers sont pris en charge"},
    {"ui_getfileorfolderdialog_send_confirm", "Voulez-vous envoyer %S ?"},
    {"ui_treeview_header_pending", "Chargement..."},
    {"ui_wfiledialog_cancel", "Annuler"},
    {"ui_wfiledialog_ok", "OK"},
    {"ui_wfiledialog_path", "Chemin :"},
    {"ui_wfiledialog_show_hidden", "Afficher les éléments cachés"},
    {"ui_wizard_apply_text", "Appliquer"},
    {"ui_wizard_back_text", "< Précédent"},
    {"ui_wizard_cancel_text", "Annuler"},
    {"ui_wizard_finish_text", "Terminer"},
    {"ui_wizard_next_text", "Suivant >"},
  };

  // An array not named in this list is not registered, so a new language needs both its array
  // above and its name here.
  PLAT_MESSAGE_TABLES(uiTables, en, de, es, fr);

  // Defined after uiTables because objects of one source file are initialised in the order of
  // their definitions, and this constructor uses uiTables.
  const ui::MessageCatalogue registrar;

}

namespace ui {

  // The class has no fields: making an object is its whole effect, and destroying one undoes
  // nothing.
  MessageCatalogue::MessageCatalogue() { uiTables.registerOnce(); }

}
