/*
 * Holds the texts of two option parameters in English, German, Spanish and French and registers
 * them on request. The four tables share their keys, so a key added to one belongs in the other
 * three as well.
 */
#include "libs/cmisc/OptionsMessages.h"

#include "lib1/plat/Messages.h"

namespace {

  // The two parameters the options dialog owns; its other texts are in the
  // cmisc catalogue.
  const plat::Message en[] = {
    {"cmisc_param_optionsdlg_advanced", "Show the advanced dialog"},
    {"cmisc_param_optionsdlg_savetofile", "Save the settings"},
  };
  const plat::Message de[] = {
    {"cmisc_param_optionsdlg_advanced", "Den erweiterten Dialog anzeigen"},
    {"cmisc_param_optionsdlg_savetofile", "Die Einstellungen speichern"},
  };
  const plat::Message es[] = {
    {"cmisc_param_optionsdlg_advanced", "Mostrar el cuadro de diálogo avanzado"},
    {"cmisc_param_optionsdlg_savetofile", "Guardar la configuración"},
  };
  const plat::Message fr[] = {
    {"cmisc_param_optionsdlg_advanced", "Afficher la boîte de dialogue avancée"},
    {"cmisc_param_optionsdlg_savetofile", "Enregistrer les paramètres"},
  };

  PLAT_MESSAGE_TABLES(optionsTables, en, de, es, fr);

}

namespace cmisc {

  // Several source files hold a static OptionsMessageCatalogue, so this is called repeatedly
  // during start-up.
  void registerOptionsTranslations() { optionsTables.registerOnce(); }

}
