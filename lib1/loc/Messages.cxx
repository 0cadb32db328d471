/*
 * Supplies the loc library's own texts in English, German, Spanish and French. A static
 * initialiser registers the tables at program start, and Localize::importTables later copies their
 * pointers, not their characters, into the catalogue, so the arrays must last as long as the
 * program. A counted text takes one key per plural form, and the suffix has to match a form name
 * returned by the language's rule in PluralRule.
 */
#include "lib1/loc/Messages.h"

#include "lib1/plat/Messages.h"

namespace {

  // The suffixes follow DefaultRule: a count of 1 is "sing", all others are "zeromany". For
  // loc_bytesize_unit in the range 0..1023, count 1 finds "%D byte" and count 0 finds "%D bytes".
  // Both forms are needed even where the texts are equal, as with KiB, because
  // TransMap::findPlural passes over a language when a form the range needs is not in the map.
  // Day, hour and minute have no "sing" here, so they suit only ranges without 1, such as 2..30.
  const plat::Message en[] = {
    {"loc_byterate_gibi_sing", "%D GiB/s"},
    {"loc_byterate_gibi_zeromany", "%D GiB/s"},
    {"loc_byterate_kibi_sing", "%D KiB/s"},
    {"loc_byterate_kibi_zeromany", "%D KiB/s"},
    {"loc_byterate_mebi_sing", "%D MiB/s"},
    {"loc_byterate_mebi_zeromany", "%D MiB/s"},
    {"loc_byterate_unit_sing", "%D byte/s"},
    {"loc_byterate_unit_zeromany", "%D bytes/s"},
    {"loc_bytesize_gibi_sing", "%D GiB"},
    {"loc_bytesize_gibi_zeromany", "%D GiB"},
    {"loc_bytesize_kibi_sing", "%D KiB"},
    {"loc_bytesize_kibi_zeromany", "%D KiB"},
    {"loc_bytesize_mebi_sing", "%D MiB"},
    {"loc_bytesize_mebi_zeromany", "%D MiB"},
    {"loc_bytesize_tebi_sing", "%D TiB"},
    {"loc_bytesize_tebi_zeromany", "%D TiB"},
    {"loc_bytesize_unit_sing", "%D byte"},
    {"loc_bytesize_unit_zeromany", "%D bytes"},
    {"loc_param_locale",
     "Locale to use. Specify one of en_US, de_DE, es_ES, or fr_FR, or leave empty to select "
     "the user or system locale as appropriate."},
    {"loc_period_day_zeromany", "%D days"},
    {"loc_period_hour_zeromany", "%D hours"},
    {"loc_period_minute_zeromany", "%D minutes"},
    {"loc_period_second_sing", "%D second"},
    {"loc_period_second_zeromany", "%D seconds"},
    {"loc_time_tomorrow", "tomorrow"},
    {"loc_time_yesterday", "yesterday"},
    {"loc_timedate_separator", "%1$S, %2$S"},
    {"loc_timezone_separator", "%1$S %2$S"},
  };

  // German shares DefaultRule and so has the same keys as English. A key left out here would fall
  // through to the next language in the list. The file must be stored as UTF-8: the quotation
  // marks and umlauts pass through Localize::addBuiltIn, where an invalid sequence is a fatal
  // error.
  const plat::Message de[] = {
    {"loc_byterate_gibi_sing", "%D GiB/s"},
    {"loc_byterate_gibi_zeromany", "%D GiB/s"},
    {"loc_byterate_kibi_sing", "%D KiB/s"},
    {"loc_byterate_kibi_zeromany", "%D KiB/s"},
    {"loc_byterate_mebi_sing", "%D MiB/s"},
    {"loc_byterate_mebi_zeromany", "%D MiB/s"},
    {"loc_byterate_unit_sing", "%D Byte/s"},
    {"loc_byterate_unit_zeromany", "%D Bytes/s"},
    {"loc_bytesize_gibi_sing", "%D GiB"},
    {"loc_bytesize_gibi_zeromany", "%D GiB"},
    {"loc_bytesize_kibi_sing", "%D KiB"},
    {"loc_bytesize_kibi_zeromany", "%D KiB"},
    {"loc_bytesize_mebi_sing", "%D MiB"},
    {"loc_bytesize_mebi_zeromany", "%D MiB"},
    {"loc_bytesize_tebi_sing", "%D TiB"},
    {"loc_bytesize_tebi_zeromany", "%D TiB"},
    {"loc_bytesize_unit_sing", "%D Byte"},
    {"loc_bytesize_unit_zeromany", "%D Bytes"},
    {"loc_param_locale",
     "Das zu verwendende Gebietsschema. Geben Sie „en_US“, „de_DE“, „es_ES“ bzw. „fr_FR“ ein "
     "oder lassen Sie das Feld leer, damit der Benutzer ein geeignetes Systemgebietsschema "
     "auswählen kann."},
    {"loc_period_day_zeromany", "%D Tage"},
    {"loc_period_hour_zeromany", "%D Stunden"},
    {"loc_period_minute_zeromany", "%D Minuten"},
    {"loc_period_second_sing", "%D Sekunde"},
    {"loc_period_second_zeromany", "%D Sekunden"},
    {"loc_time_tomorrow", "morgen"},
    {"loc_time_yesterday", "gestern"},
    {"loc_timedate_separator", "%1$S, %2$S"},
    {"loc_timezone_separator", "%1$S %2$S"},
  };

  // Spanish uses DefaultRule as well. The placeholders %1$S and %2$S in the separator texts name
  // their argument by position, so a language can put the second before the first without a change
  // to the caller.
  const plat::Message es[] = {
    {"loc_byterate_gibi_sing", "%D GiB/s"},
    {"loc_byterate_gibi_zeromany", "%D GiB/s"},
    {"loc_byterate_kibi_sing", "%D KiB/s"},
    {"loc_byterate_kibi_zeromany", "%D KiB/s"},
    {"loc_byterate_mebi_sing", "%D MiB/s"},
    {"loc_byterate_mebi_zeromany", "%D MiB/s"},
    {"loc_byterate_unit_sing", "%D byte/s"},
    {"loc_byterate_unit_zeromany", "%D bytes/s"},
    {"loc_bytesize_gibi_sing", "%D GiB"},
    {"loc_bytesize_gibi_zeromany", "%D GiB"},
    {"loc_bytesize_kibi_sing", "%D KiB"},
    {"loc_bytesize_kibi_zeromany", "%D KiB"},
    {"loc_bytesize_mebi_sing", "%D MiB"},
    {"loc_bytesize_mebi_zeromany", "%D MiB"},
    {"loc_bytesize_tebi_sing", "%D TiB"},
    {"loc_bytesize_tebi_zeromany", "%D TiB"},
    {"loc_bytesize_unit_sing", "%D byte"},
    {"loc_bytesize_unit_zeromany", "%D bytes"},
    {"loc_param_locale",
     "Configuración regional que utilizar. Especifique en_US, de_DE, es_ES o fr_FR, o deje el "
     "campo vacío para seleccionar la configuración regional del usuario o del sistema."},
    {"loc_period_day_zeromany", "%D días"},
    {"loc_period_hour_zeromany", "%D horas"},
    {"loc_period_minute_zeromany", "%D minutos"},
    {"loc_period_second_sing", "%D segundo"},
    {"loc_period_second_zeromany", "%D segundos"},
    {"loc_time_tomorrow", "mañana"},
    {"loc_time_yesterday", "ayer"},
    {"loc_timedate_separator", "%1$S, %2$S"},
    {"loc_timezone_separator", "%1$S %2$S"},
  };

  // French has its own suffixes because 0 and 1 share a form: FrenchRule asks for "zerosing" or
  // "many", and a "zeromany" key would not be found by it. Count 0 of loc_bytesize_unit gives "%D
  // octet", count 2 "%D octets". Day, hour and minute have only "many", so their ranges must leave
  // out both 0 and 1.
  const plat::Message fr[] = {
    {"loc_byterate_gibi_many", "%D Gio/s"},
    {"loc_byterate_gibi_zerosing", "%D Gio/s"},
    {"loc_byterate_kibi_many", "%D Kio/s"},
    {"loc_byterate_kibi_zerosing", "%D Kio/s"},
    {"loc_byterate_mebi_many", "%D Mio/s"},
    {"loc_byterate_mebi_zerosing", "%D Mio/s"},
    {"loc_byterate_unit_many", "%D octets/s"},
    {"loc_byterate_unit_zerosing", "%D octet/s"},
    {"loc_bytesize_gibi_many", "%D Gio"},
    {"loc_bytesize_gibi_zerosing", "%D Gio"},
    {"loc_bytesize_kibi_many", "%D Kio"},
    {"loc_bytesize_kibi_zerosing", "%D Kio"},
    {"loc_bytesize_mebi_many", "%D Mio"},
    {"loc_bytesize_mebi_zerosing", "%D Mio"},
    {"loc_bytesize_tebi_many", "%D Tio"},
    {"loc_bytesize_tebi_zerosing", "%D Tio"},
    {"loc_bytesize_unit_many", "%D octets"},
    {"loc_bytesize_unit_zerosing", "%D octet"},
    {"loc_param_locale",
     "Langue à utiliser. Spécifiez en_US, de_DE, es_ES ou fr_FR, ne rien indiquer pour "
     "permettre à l'utilisateur de sélectionner sa langue."},
    {"loc_period_day_many", "%D jours"},
    {"loc_period_hour_many", "%D heures"},
    {"loc_period_minute_many", "%D minutes"},
    {"loc_period_second_many", "%D secondes"},
    {"loc_period_second_zerosing", "%D seconde"},
    {"loc_time_tomorrow", "demain"},
    {"loc_time_yesterday", "hier"},
    {"loc_timedate_separator", "%1$S, %2$S"},
    {"loc_timezone_separator", "%1$S %2$S"},
  };

  // Has to stay above registered: initialisers within one file run from top to bottom, and the
  // next one uses locTables.
  PLAT_MESSAGE_TABLES(locTables, en, de, es, fr);

  // The variable exists for its initialiser, where the comma expression makes the call and then
  // yields true. A lookup made before this runs is covered by Localize::refreshTables, which
  // compares table counts each time.
  const bool registered = (loc::registerTranslations(), true);

}

namespace loc {

  // A reference to this function also makes the linker take this object file from a static
  // library; otherwise the tables and their initialiser could be left out of the program.
  void registerTranslations() { locTables.registerOnce(); }

}
