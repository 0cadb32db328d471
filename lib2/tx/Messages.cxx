/*
 * Holds the button texts of message boxes in English, German, Spanish and French, and adds them to
 * the message catalogue when registerTranslations is called.
 */
#include "lib2/tx/Messages.h"

#include "lib1/plat/Messages.h"

namespace {

  // The four language tables hold the same keys in the same order, so a new text needs a line in
  // each.
  const plat::Message en[] = {
    {"tx_msgbox_cancel", "Cancel"},
    {"tx_msgbox_no", "No"},
    {"tx_msgbox_ok", "OK"},
    {"tx_msgbox_yes", "Yes"},
  };

  const plat::Message de[] = {
    {"tx_msgbox_cancel", "Abbrechen"},
    {"tx_msgbox_no", "Nein"},
    {"tx_msgbox_ok", "OK"},
    {"tx_msgbox_yes", "Ja"},
  };

  const plat::Message es[] = {
    {"tx_msgbox_cancel", "Cancelar"},
    {"tx_msgbox_no", "No"},
    {"tx_msgbox_ok", "Aceptar"},
    {"tx_msgbox_yes", "Sí"},
  };

  const plat::Message fr[] = {
    {"tx_msgbox_cancel", "Annuler"},
    {"tx_msgbox_no", "Non"},
    {"tx_msgbox_ok", "OK"},
    {"tx_msgbox_yes", "Oui"},
  };

  PLAT_MESSAGE_TABLES(txTables, en, de, es, fr);

}

namespace tx {

  void registerTranslations() { txTables.registerOnce(); }

}
