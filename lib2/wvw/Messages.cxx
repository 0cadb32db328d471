/*
 * Holds the edit menu's texts as pairs of key and text, one table per language, and groups them
 * into one set that constructing a MessageCatalogue registers. The four tables carry the same
 * three keys, so a new text needs a row in each.
 */
#include "lib2/wvw/Messages.h"

#include "lib1/plat/Messages.h"

namespace {

  const plat::Message en[] = {
    {"wvw_weditmenu_copy", "Copy"},
    {"wvw_weditmenu_paste", "Paste"},
    {"wvw_weditmenu_selectall", "Select All"},
  };

  const plat::Message de[] = {
    {"wvw_weditmenu_copy", "Kopieren"},
    {"wvw_weditmenu_paste", "Einfügen"},
    {"wvw_weditmenu_selectall", "Alles markieren"},
  };

  const plat::Message es[] = {
    {"wvw_weditmenu_copy", "Copiar"},
    {"wvw_weditmenu_paste", "Pegar"},
    {"wvw_weditmenu_selectall", "Seleccionar todo"},
  };

  const plat::Message fr[] = {
    {"wvw_weditmenu_copy", "Copier"},
    {"wvw_weditmenu_paste", "Coller"},
    {"wvw_weditmenu_selectall", "Sélectionner tout"},
  };

  PLAT_MESSAGE_TABLES(wvwTables, en, de, es, fr);

}

namespace wvw {

  MessageCatalogue::MessageCatalogue() { wvwTables.registerOnce(); }

}
