/*
 * Holds the built-in messages in four languages, looks texts up by key and fills string arguments
 * into them. The tables enter a process-wide list during static initialisation, and other code can
 * add its own tables to that list. Lookup and formatting both hand over to an installed
 * translator; without one, lookup searches the English tables and formatting expands the
 * placeholders itself. A text normally passes through lookup first and formatting second.
 */
#include "lib1/plat/Messages.h"
#include "lib1/plat/DString.h"

#include <cstring>

namespace {

  // Not owned. While it is null, translate and formatStrings do the work themselves.
  plat::Translator* translator = nullptr;

  // The list is made on first use, so a static initialiser in another source file can add a table
  // before the initialisers of this file have run.
  std::vector<const plat::MessageTable*>& tableList() {
    static std::vector<const plat::MessageTable*> tables;
    return tables;
  }

  // These texts are the ones translate finds when no translator is set. The four arrays carry the
  // same keys, so a key added here belongs in the other three as well. The lookup is linear and
  // does not depend on their order.
  const plat::Message en[] = {
    {"plat_bad_argument", "Bad argument '%S'."},
    {"plat_configuration_global_params", "Global parameters"},
    {"plat_configuration_help_default", "default"},
    {"plat_configuration_log_dests_title", "Log destinations:"},
    {"plat_configuration_log_names_title", "Log names:"},
    {"plat_configuration_option_usage", "Options may also be parameters."},
    {"plat_configuration_option_usage_only", "Options are parameters."},
    {"plat_configuration_option_usage_with_extra", "Options are parameters, and also the following:"},
    {"plat_configuration_param_usage",
     "Parameters can be turned on with -<param> or off with -<param>=0\n"
     "Values can be specified as -<param> <value>\n"
     "Other valid forms are <param>=<value> -<param>=<value> --<param>=<value>\n"
     "Names are case-insensitive.  Valid parameters are listed below."},
    {"plat_missing_argument", "Missing argument to '%S'."},
    {"plat_param_log", "Record events in the format <log>:<target>:<level>[,...]."},
    {"plat_param_logdir", "Directory in which to store log output directed to file."},
    {"plat_param_logfile", "File in which to store log output directed to file."},
    {"plat_press_return_to_continue", "Press Enter/Return key to continue"},
    {"plat_run_with_help", "Run with -help for usage."},
    {"plat_string_too_long", "String too long"},
    {"plat_this_program_not_directly", "This program is not intended to be run directly."},
    {"plat_usage_help", "Provide [advanced] usage information."},
    {"plat_usage_label", "Usage:"},
  };

  // A translation must keep each "%S", or the argument disappears from the message. Option syntax
  // such as "-help" and "=0" also stays as it is, because the user types it literally.
  const plat::Message de[] = {
    {"plat_bad_argument", "Falsches Argument '%S'."},
    {"plat_configuration_global_params", "Globale Parameter"},
    {"plat_configuration_help_default", "Standardeinstellung"},
    {"plat_configuration_log_dests_title", "Protokollziele:"},
    {"plat_configuration_log_names_title", "Protokollnamen:"},
    {"plat_configuration_option_usage", "Optionen können auch Parameter sein."},
    {"plat_configuration_option_usage_only", "Optionen sind Parameter."},
    {"plat_configuration_option_usage_with_extra", "Optionen sind Parameter sowie Folgendes:"},
    {"plat_configuration_param_usage",
     "Parameter können mit „-<param>“ aktiviert bzw. mit „-<param>=0“ deaktiviert werden\n"
     "Werte können als „-<param> <Wert>“ angegeben werden\n"
     "Andere gültige Formate sind „<param>=<Wert>“, „-<param>=<Wert>“ und „--<param>=<Wert>“\n"
     "Bei Namen wird nicht zwischen Groß- und Kleinschreibung unterschieden.  "
     "Gültige Parameter sind nachstehend aufgeführt."},
    {"plat_missing_argument", "Fehlendes Argument zu '%S'."},
    {"plat_param_log", "Ereignisse werden im Format „<Protokoll>:<Ziel>:<Ebene>[,...]“ gespeichert."},
    {"plat_param_logdir", "Verzeichnis, in dem die Protokollausgabe im Dateiformat gespeichert werden soll."},
    {"plat_param_logfile", "Datei, in der die Protokollausgabe im Dateiformat gespeichert werden soll."},
    {"plat_press_return_to_continue", "Drücken Sie die Eingabetaste, um den Vorgang fortzusetzen"},
    {"plat_run_with_help", "Mit „-help“ erhalten Sie Nutzungsinformationen."},
    {"plat_string_too_long", "Zeichenfolge zu lang"},
    {"plat_this_program_not_directly", "Dieses Programm ist nicht für die direkte Ausführung vorgesehen."},
    {"plat_usage_help", "Stellt [erweiterte] Nutzungsinformationen zur Verfügung."},
    {"plat_usage_label", "Nutzung:"},
  };

  // The argument may stand anywhere in the sentence. A text with several arguments can reorder
  // them with the numbered form, such as "%2$S" before "%1$S".
  const plat::Message es[] = {
    {"plat_bad_argument", "El argumento '%S' no es correcto."},
    {"plat_configuration_global_params", "Parámetros globales"},
    {"plat_configuration_help_default", "predeterminado"},
    {"plat_configuration_log_dests_title", "Destinos de registro:"},
    {"plat_configuration_log_names_title", "Nombres de registro:"},
    {"plat_configuration_option_usage", "Las opciones también pueden ser parámetros."},
    {"plat_configuration_option_usage_only", "Las opciones son parámetros."},
    {"plat_configuration_option_usage_with_extra", "Las opciones son parámetros, y también lo siguiente:"},
    {"plat_configuration_param_usage",
     "Los parámetros se pueden activar con -<param> o desactivar con -<param>=0.\n"
     "Los valores se pueden especificar como -<param> <valor>.\n"
     "Otros formatos válidos son <param>=<valor>, -<param>=<valor> o --<param>=<valor>.\n"
     "Los nombres no distinguen entre mayúsculas y minúsculas.  "
     "Los parámetros válidos se enumeran a continuación."},
    {"plat_missing_argument", "Falta el argumento de '%S'."},
    {"plat_param_log", "Registrar eventos en formato <registro>:<destino>:<nivel>[,...]."},
    {"plat_param_logdir", "Directorio en el que almacenar la salida del registro dirigida a un archivo."},
    {"plat_param_logfile", "Archivo en el que almacenar la salida del registro dirigida a un archivo."},
    {"plat_press_return_to_continue", "Pulse la tecla Intro para continuar"},
    {"plat_run_with_help", "Ejecute con -help para obtener información de uso."},
    {"plat_string_too_long", "Cadena demasiado larga"},
    {"plat_this_program_not_directly", "Este programa no está diseñado para ejecutarse directamente."},
    {"plat_usage_help", "Proporcionar información de uso [avanzada]."},
    {"plat_usage_label", "Uso:"},
  };

  // Adjacent literals join into one string, so a line ends only where "\n" is written: the last
  // two sentences of the parameter help share a line.
  const plat::Message fr[] = {
    {"plat_bad_argument", "Argument incorrect : '%S'."},
    {"plat_configuration_global_params", "Paramètres globaux"},
    {"plat_configuration_help_default", "par défaut"},
    {"plat_configuration_log_dests_title", "Destinations du journal :"},
    {"plat_configuration_log_names_title", "Noms de journal :"},
    {"plat_configuration_option_usage", "Les options peuvent aussi être des paramètres."},
    {"plat_configuration_option_usage_only", "Les options sont des paramètres."},
    {"plat_configuration_option_usage_with_extra", "Les options sont des paramètres, ainsi que ce qui suit :"},
    {"plat_configuration_param_usage",
     "Les paramètres peuvent être activés avec -<param> ou désactivés avec -<param>=0.\n"
     "Les valeurs peuvent être spécifiées sous la forme -<param> <valeur>.\n"
     "Autres formes valides : <param>=<valeur> -<param>=<valeur> --<param>=<valeur>.\n"
     "L'emploi des majuscules et minuscules dans les noms est indifférent. "
     "Les paramètres valides sont listés ci-dessous."},
    {"plat_missing_argument", "Argument manquant pour '%S'."},
    {"plat_param_log", "Consigner les événements sous la forme <journal>:<cible>:<niveau>[,...]."},
    {"plat_param_logdir", "Répertoire dans lequel stocker la sortie de journal envoyée au fichier."},
    {"plat_param_logfile", "Fichier dans lequel stocker la sortie de journal envoyée au fichier."},
    {"plat_press_return_to_continue", "Appuyez sur la touche Entrée pour continuer"},
    {"plat_run_with_help", "Exécuter avec -help pour afficher la syntaxe."},
    {"plat_string_too_long", "Chaîne trop longue"},
    {"plat_this_program_not_directly", "Ce programme n'est pas destiné à être exécuté directement."},
    {"plat_usage_help", "Fournir des informations d'utilisation [avancées]."},
    {"plat_usage_label", "Syntaxe :"},
  };

  // Must stand before the constant below, whose initialiser uses this object: initialisers within
  // one source file run in the order of definition. A further language needs its array named here
  // to be registered.
  PLAT_MESSAGE_TABLES(platTables, en, de, es, fr);

  // The comma expression exists for its call, which registers the tables before main without any
  // caller having to ask.
  const bool registered = (plat::registerTranslations(), true);

}

namespace plat {

  // Stores the pointer alone, so the table must live as long as the list is used.
  void addMessageTable(const MessageTable* table) { tableList().push_back(table); }

  // This is the live list, not a copy: adding a table while iterating over it can invalidate the
  // iterators.
  const std::vector<const MessageTable*>& messageTables() { return tableList(); }

  // Only the call that finds the count at zero adds the tables; later calls just raise it, so no
  // table is listed twice through here.
  void MessageTables::registerOnce() {
    if (uses++ == 0)
      for (const MessageTable* t : tables) addMessageTable(t);
  }

  void registerTranslations() { platTables.registerOnce(); }

  Translator::~Translator() {}

  void setTranslator(Translator* t) { translator = t; }

  // The file, line and raw flag matter to an installed translator alone. The result may be the key
  // pointer itself, so the key must outlive the use of the result.
  const char* translate(const char* key, const char* file, int line, bool raw) {
    if (translator) return translator->translate(key, file, line, raw);
    // Tables are searched in the order they were added, so for a key found in two English tables
    // the earlier one wins.
    for (const MessageTable* t : tableList()) {
      if (strcmp(t->language, "en") != 0) continue;
      for (size_t i = 0; i < t->count; i++)
        if (strcmp(t->messages[i].key, key) == 0) return t->messages[i].text;
    }
    // An unknown key serves as its own text, so the caller still has something to show.
    return key;
  }

  // "%S" takes the next argument and "%1$S" a numbered one, counted from 1, without moving the
  // sequence on: "%S %1$S %S" with "a" and "b" gives "a a b".
  String formatStrings(const char* text, const char* const* args, int count) {
    if (translator) return translator->formatStrings(text, args, count);
    DString out;
    out.reserve(strLen(text) + 1);
    int nextArg = 0;
    const char* p = text ? text : "";
    while (*p) {
      const char* pct = strchr(p, '%');
      if (!pct) {
        out.append(p);
        break;
      }
      out.append(p, static_cast<int>(pct - p));
      p = pct + 1;
      if (*p == '%') {
        out.append("%");
        p++;
        continue;
      }
      int index = -1;
      if (*p == 'S') {
        index = nextArg++;
        p++;
      } else {
        // Looks ahead without moving p, so that when no placeholder follows, as in "%5d", the
        // percent sign is put back and "5d" is copied by the next round.
        const char* q = p;
        // The digit loop stops once the number reaches 1000, so it stays below 10000 and cannot
        // overflow however many digits follow.
        int n = 0;
        while (*q >= '0' && *q <= '9' && n < 1000) n = n * 10 + (*q++ - '0');
        if (q != p && q[0] == '$' && q[1] == 'S') {
          index = n - 1;
          p = q + 2;
        }
      }
      if (index < 0) {
        out.append("%");  // not a string argument: kept as written
        continue;
      }
      // A placeholder whose argument is null or beyond the count expands to nothing.
      if (index < count && args[index]) out.append(args[index]);
    }
    String result = out.release();
    // Callers get an empty string rather than a null one when nothing was appended.
    return result.isNull() ? String("") : result;
  }

  // The list's array lives until the end of the caller's full expression, so the pointer stays
  // valid throughout the call.
  String formatStrings(const char* text, std::initializer_list<const char*> args) {
    return formatStrings(text, args.begin(), static_cast<int>(args.size()));
  }

}
