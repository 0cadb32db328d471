/*
 * Keeps named settings in a tree of configurations, each with its own linked list of parameters, a
 * table of aliases and a list of child configurations. Names given by callers or by command-line
 * words are looked up without regard to case, first among the configuration's own parameters and
 * then in the children, and the parameter itself parses and stores the value at a priority. The
 * argument methods split a word into name and value and pass them to set, while the secret queries
 * walk the same tree so that a refused word can be quoted without its secret. Listing, comparing
 * and cloning go through Iterator, or through the list directly where only one level is wanted.
 */
#include "lib1/plat/Configuration.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"
#include "lib1/plat/Utf8.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

  plat::LogWriter& vlog() {
    // Built on first use, so a call made while other static objects are still being constructed
    // finds a finished writer.
    static plat::LogWriter writer("Configuration");
    return writer;
  }
  // The comma expression runs the call for its effect during static initialisation and yields a
  // value to initialise the constant with.
  const bool vlogRegistered = (vlog(), true);
  const bool textsRegistered = (plat::registerTranslations(), true);

  bool nameLess(const plat::ConfigParameter* a, const plat::ConfigParameter* b) {
    return strcasecmp(a->getName(), b->getName()) < 0;
  }

  // What use makes of the name an argument gives: "Name", "-Name" or
  // "--Name", up to a '='. The word may be a secret value: it is copied
  // only up to a '=', and that copy is wiped.
  template <class Use> auto withArgName(const char* arg, Use use) {
    // One or two dashes are skipped: "--Name" moves on by 2, "-Name" by 1. A lone "-" gives the
    // empty name, since arg[1] is then the terminator.
    const char* n = arg[0] == '-' ? arg + (arg[1] == '-' ? 2 : 1) : arg;
    const char* eq = strchr(n, '=');
    if (!eq) return use(n);
    plat::String name = plat::strDup(n, static_cast<int>(eq - n));
    plat::WipeOnExit wipe{name};
    return use(name.get());
  }

}

namespace plat {

  // ParameterAlias

  ParameterAlias::ParameterAlias(const char* aliasName, ConfigParameter* target, Configuration* conf) {
    // The target is kept by name, not by pointer, so each use of the alias looks it up again in
    // the configuration doing the set.
    addTarget(target->getName());
    (conf ? conf : Configuration::global())->addAlias(aliasName, this);
  }

  // Null names are skipped, so one, two or three targets can be given. Unlike the other
  // constructor this one registers nothing; the alias takes effect once it is passed to addAlias.
  ParameterAlias::ParameterAlias(const char* t1, const char* t2, const char* t3) {
    for (const char* t : {t1, t2, t3})
      if (t) addTarget(t);
  }

  void ParameterAlias::addTarget(const char* name) { targets.push_back(strDup(name)); }

  bool ParameterAlias::expand(const char*, const char* value, AliasValues& out) {
    for (const String& t : targets) out[t] = strDup(value);
    return true;
  }

  // Configuration

  Configuration::Configuration(const char* n, const char* key)
    : name(strDup(n)), descKey(key), params(nullptr), ownsParams(false) {}

  // Flattens the tree: the recursive walk clones the parameters of all descendants into this one
  // configuration, and no children are copied. The clones belong to the copy, hence ownsParams is
  // true. Alias entries are taken from the top level and share the same ParameterAlias objects,
  // which must outlive the copy.
  Configuration::Configuration(const Configuration& other)
    : name(other.name), descKey(other.descKey), params(nullptr), ownsParams(true) {
    for (const auto& entry : other.aliases) aliases[entry.first] = entry.second;
    Iterator it(&other, true);
    while (ConfigParameter* p = it.next()) p->clone(this);
  }

  Configuration::~Configuration() { removeAll(); }

  Configuration* Configuration::global() {
    // A local static, so parameters defined as global objects can reach it whatever order their
    // constructors run in.
    static Configuration conf("Global", "plat_configuration_global_params");
    return &conf;
  }

  void Configuration::setOwnsParams(bool owns) { ownsParams = owns; }

  // Adds at the head, so the list runs from newest to oldest; the logging and usage listings sort
  // by name for that reason.
  void Configuration::addParam(ConfigParameter* p) {
    p->next = params;
    p->config = this;
    params = p;
  }

  void Configuration::removeParam(ConfigParameter* p) {
    // Walks the links rather than the nodes, so unlinking the head needs no special case.
    for (ConfigParameter** link = &params; *link; link = &(*link)->next) {
      if (*link == p) {
        *link = p->next;
        break;
      }
    }
    p->next = nullptr;
    p->config = nullptr;
  }

  void Configuration::removeAll() {
    // The loop ends because removeParam advances params past the head each time. Unlinking comes
    // before the delete, so the list never holds a pointer to a destroyed parameter.
    while (ConfigParameter* p = params) {
      removeParam(p);
      if (ownsParams) delete p;
    }
  }

  // The length must match as well as the characters: comparing a prefix alone would let "Log"
  // match "LogFile".
  ConfigParameter* Configuration::findOwn(const char* n, size_t length) const {
    for (ConfigParameter* p = params; p; p = p->next)
      if (strlen(p->getName()) == length && strncasecmp(p->getName(), n, length) == 0) return p;
    return nullptr;
  }

  // Searches depth first, own parameters before children, and does not look at aliases. Returns
  // null for a null or unknown name.
  ConfigParameter* Configuration::find(const char* n) const {
    if (!n) return nullptr;
    if (ConfigParameter* p = findOwn(n, strlen(n))) return p;
    for (Configuration* c : children)
      if (ConfigParameter* p = c->find(n)) return p;
    return nullptr;
  }

  ConfigParameter* Configuration::get(const char* n) const {
    ConfigParameter* p = find(n);
    if (!p) throw ExceptionFmt("Parameter %s not found", n ? n : "");
    return p;
  }

  // An alias takes precedence over a parameter of the same name, and its targets go through set
  // again, so they may lie in children.
  bool Configuration::set(const char* n, const char* value, int priority) {
    if (!n) return false;
    auto alias = aliases.find(n);
    if (alias != aliases.end()) {
      AliasValues expanded;
      bool any = false;
      if (alias->second->expand(n, value, expanded))
        for (const auto& entry : expanded)
          if (set(entry.first.get(), entry.second.get(), priority)) any = true;
      // The copies may hold a secret.
      for (auto& entry : expanded) wipeAndReplace(entry.second, String());
      // One accepted target is enough: with two targets of which one is unknown, the result is
      // still true.
      return any;
    }
    // An own parameter settles the matter: if it refuses the value, the children are not tried.
    // Among children, a refusal moves on to the next one.
    if (ConfigParameter* p = findOwn(n, strlen(n))) return p->setParam(value, priority);
    for (Configuration* c : children)
      if (c->set(n, value, priority)) return true;
    return false;
  }

  bool Configuration::setPart(const char* n, int length, const char* value, int priority) {
    return set(strDup(n, length).get(), value, priority);
  }

  // Adding a child twice keeps one entry, and removing an absent one changes nothing. Children are
  // not owned: the destructor leaves them alone.
  void Configuration::addChild(Configuration* child, bool add) {
    auto it = std::find(children.begin(), children.end(), child);
    if (add) {
      if (it == children.end()) children.push_back(child);
    } else {
      children.erase(std::remove(children.begin(), children.end(), child), children.end());
    }
  }

  void Configuration::addAlias(const char* aliasName, ParameterAlias* alias) {
    auto it = aliases.find(aliasName);
    if (it != aliases.end()) it->second = alias;
    else aliases[strDup(aliasName)] = alias;
  }

  // Updates parameters that exist here and skips those the source lacks. The source is searched at
  // its own level only, which suits a flattened copy. Children get false, so the recursion stops
  // one level down.
  void Configuration::copyValues(const Configuration& source, bool recursive) {
    for (ConfigParameter* p = params; p; p = p->next) {
      const char* n = p->getName();
      if (ConfigParameter* q = source.findOwn(n, strlen(n))) p->copyValues(*q);
    }
    if (recursive)
      for (Configuration* c : children) c->copyValues(source, false);
  }

  // Compares effective values as text, ignoring the priorities they come from. The check runs one
  // way: a parameter found only in other does not make the result false.
  bool Configuration::sameValues(const Configuration& other) const {
    Iterator it(this, true);
    while (ConfigParameter* p = it.next()) {
      ConfigParameter* q = other.find(p->getName());
      if (!q || strcmp(p->getValueStr().get(), q->getValueStr().get()) != 0) return false;
    }
    return true;
  }

  void Configuration::logValues() const {
    std::vector<ConfigParameter*> list;
    Iterator it(this, true);
    while (ConfigParameter* p = it.next())
      if (p->getName()[0] != '_') list.push_back(p);
    // Lower priority numbers come first, so policy values (0) head the log, then preferences (50),
    // then defaults (100), each group by name.
    std::stable_sort(list.begin(), list.end(), [](ConfigParameter* a, ConfigParameter* b) {
      int pa = a->getPriority(), pb = b->getPriority();
      return pa != pb ? pa < pb : nameLess(a, b);
    });
    for (ConfigParameter* p : list) {
      PriorityValues values = p->getValues();
      bool policy = values.count(PolicyPriority) != 0;
      bool preference = values.count(PreferencePriority) != 0;
      String shown = p->getShownValueStr();
      if (policy && preference)
        vlog().info("%s=%s (Policy overriding preference)", p->getName(), shown.get());
      else if (policy)
        vlog().info("%s=%s (Policy)", p->getName(), shown.get());
      else if (preference)
        vlog().info("%s=%s (Preference)", p->getName(), shown.get());
      else
        vlog().debug("%s=%s (Default)", p->getName(), shown.get());
    }
  }

  // Command line

  bool Configuration::setFromArg(const char* arg, int priority) {
    // Splits at the first '=', so "-Name=a=b" sets Name to "a=b" and "-Name=" passes an empty
    // text. A dashed word without '=' passes a null value, which a boolean reads as true. A plain
    // word without '=' is not a setting.
    if (!arg) return false;
    bool dashed = arg[0] == '-';
    const char* n = arg;
    if (dashed) n += arg[1] == '-' ? 2 : 1;
    if (const char* eq = strchr(n, '=')) return setPart(n, static_cast<int>(eq - n), eq + 1, priority);
    if (dashed) return set(n, nullptr, priority);
    return false;
  }

  bool Configuration::processArg(const char* const*& cursor) {
    const char* arg = *cursor;
    if (!arg) return false;
    if (setFromArg(arg, PreferencePriority)) return true;
    // Reached when the word alone was refused, so the next word is tried as its value. The cursor
    // moves on by one here for that value, and processArgs steps past the word itself; the cursor
    // must end on the last word used.
    if (arg[0] == '-' && cursor[1] && set(arg + 1, cursor[1], PreferencePriority)) {
      cursor++;
      return true;
    }
    return false;
  }

  bool Configuration::isHelpArg(const char* arg) {
    if (!arg) return false;
    for (const char* h : {"-help", "--help", "-h", "/?"})
      if (strcasecmp(arg, h) == 0) return true;
    return false;
  }

  // Stops at the first word that is not a setting and leaves the cursor there for the caller; at
  // the end of the list that is the null terminator. The usage mode is 0 for plain help, 1 for
  // "all" and 2 for "xml". Should usage return, the cursor still stands on the help word, and
  // parseCommandLine then refuses it.
  void Configuration::processArgs(const char* const*& cursor, UsageFunction usage) {
    while (processArg(cursor)) cursor++;
    if (usage && isHelpArg(*cursor)) {
      const char* next = cursor[1];
      int mode = 0;
      if (next && strcasecmp(next, "all") == 0) mode = 1;
      else if (next && strcasecmp(next, "xml") == 0) mode = 2;
      usage(mode);
    }
  }

  void Configuration::parseCommandLine(const char* const* args, UsageFunction usage) {
    const char* const* cursor = args;
    processArgs(cursor, usage);
    if (*cursor) throw refuseArgument(*cursor, usage != nullptr);
  }

  // An alias counts as secret as soon as one of its targets is, since the value given to it
  // reaches them all. The lookup order follows set: alias, own parameter, children.
  bool Configuration::isSecretName(const char* n) const {
    auto alias = aliases.find(n);
    if (alias != aliases.end()) {
      for (const String& target : alias->second->getTargets())
        if (isSecretName(target.get())) return true;
      return false;
    }
    if (ConfigParameter* p = findOwn(n, strlen(n))) return p->isSecret();
    for (Configuration* c : children)
      if (c->isSecretName(n)) return true;
    return false;
  }

  SecretPartFinder Configuration::secretPartOf(const char* n) const {
    auto alias = aliases.find(n);
    if (alias != aliases.end()) {
      for (const String& target : alias->second->getTargets())
        if (SecretPartFinder finder = secretPartOf(target.get())) return finder;
      return nullptr;
    }
    if (ConfigParameter* p = findOwn(n, strlen(n))) return p->getSecretPart();
    for (Configuration* c : children)
      if (SecretPartFinder finder = c->secretPartOf(n)) return finder;
    return nullptr;
  }

  bool Configuration::isSecretArg(const char* arg) const {
    if (!arg) return false;
    return withArgName(arg, [this](const char* n) { return isSecretName(n); });
  }

  // The start and length come from the parameter's finder and count from the beginning of value,
  // not of arg.
  bool Configuration::findSecretPart(const char* arg, const char* value, size_t& start,
                                     size_t& length) const {
    if (!arg || !value) return false;
    SecretPartFinder finder = withArgName(arg, [this](const char* n) { return secretPartOf(n); });
    return finder && finder(value, start, length);
  }

  Exception Configuration::refuseArgument(const char* arg, bool withHelpHint) const {
    const char* eq = arg ? strchr(arg, '=') : nullptr;
    if (!eq) return badArgument(arg, withHelpHint);
    SecretPartFinder finder = withArgName(arg, [this](const char* n) { return secretPartOf(n); });
    String value = isSecretArg(arg) ? String(hiddenValue) : hideSecretPart(eq + 1, finder);
    // Keeps the word as typed up to and including the '=': for "--Name=abc" the precision is 7,
    // which prints "--Name=", and the value follows in its hidden form.
    DString shown(DString::Fmt(), "%.*s%s", static_cast<int>(eq + 1 - arg), arg, value.get());
    return badArgument(shown.str(), withHelpHint);
  }

  Exception Configuration::badArgument(const char* arg, bool withHelpHint) {
    String text = formatStrings(PLAT_RAW_TEXT("plat_bad_argument"), {arg});
    Exception e(text.get(), "BadCmdLineArg");
    if (withHelpHint) {
      strAppend(e.message, sizeof(e.message), "  ");
      strAppend(e.message, sizeof(e.message), PLAT_TEXT("plat_run_with_help"));
    }
    return e;
  }

  // Usage

  void Configuration::printParameters(bool all, bool showDefaults, FILE* out, int width,
                                      int nameWidth) const {
    if (descKey) fprintf(out, "%s:\n", PLAT_TEXT(descKey));
    else fprintf(out, "%s Parameters:\n", name.get());

    std::vector<ConfigParameter*> list;
    for (ConfigParameter* p = params; p; p = p->next) {
      if (p->getName()[0] == '_') continue;
      // Without all, advanced and binary parameters are left out; names starting with '_' are left
      // out in either case.
      if (!all && (p->isAdvanced() || p->isBinary())) continue;
      list.push_back(p);
    }
    std::stable_sort(list.begin(), list.end(), nameLess);

    for (ConfigParameter* p : list) {
      DString entry(DString::Fmt(), "  %-*s - %s", nameWidth, p->getName(), p->getDescription());
      // Continuation lines line up under the description: two spaces, the padded name and " - "
      // take nameWidth + 5 columns, 19 for a nameWidth of 14.
      entry.wrap(width, nameWidth + 5);
      if (!p->isBinary() && showDefaults) {
        String value = p->getShownValueStr();
        DString note(DString::Fmt(), "(%s=%s)", PLAT_TEXT("plat_configuration_help_default"), value.get());
        const char* lastLine = strrchr(entry.str(), '\n');
        lastLine = lastLine ? lastLine + 1 : entry.str();
        // The note joins the last line if it fits along with one space. Otherwise the newline is
        // padded to nameWidth + 6 characters, which is the newline itself and 19 spaces for a
        // nameWidth of 14, the same indent as above.
        if (static_cast<int>(strlen(lastLine)) + utf8DisplayWidth(note.str()) + 1 > width)
          entry.appendFormat("%-*c%s", nameWidth + 6, '\n', note.str());
        else
          entry.appendFormat(" %s", note.str());
        // Wrapped once more because the value in the note can itself be longer than a line.
        entry.wrap(width, nameWidth + 5);
      }
      fprintf(out, "%s\n", entry.str());
    }

    for (Configuration* c : children) c->printParameters(all, showDefaults, out, width, nameWidth);
  }

  void Configuration::printUsage(bool all, bool showDefaults) const {
    DString intro;
    intro.append(PLAT_TEXT("plat_configuration_param_usage"));
    intro.wrap(79, 0);
    printf("%s\n\n", intro.str());
    printParameters(all, showDefaults, stdout, 79, 14);
    if (all) {
      printf("\n%s\n", PLAT_TEXT("plat_configuration_log_names_title"));
      LogWriter::printNames(79, stdout);
      printf("\n%s\n", PLAT_TEXT("plat_configuration_log_dests_title"));
      Logger::printNames(stdout);
    }
    fflush(stdout);
  }

  // Iterator

  Configuration::Iterator::Iterator(const Configuration* conf, bool rec)
    : current(conf), param(conf->params), recursive(rec) {
    if (recursive)
      for (Configuration* c : conf->children) queue.push_back(c);
  }

  // Goes breadth first: a configuration's children join the queue when its turn comes. The loop,
  // rather than a single step, passes over configurations without parameters.
  ConfigParameter* Configuration::Iterator::next() {
    while (!param) {
      if (!recursive || queue.empty()) return nullptr;
      current = queue.front();
      queue.pop_front();
      for (Configuration* c : current->children) queue.push_back(c);
      param = current->params;
    }
    ConfigParameter* p = param;
    // Moves on before returning, so the caller may unlink or delete the parameter it was just
    // given.
    param = p->next;
    return p;
  }

}
