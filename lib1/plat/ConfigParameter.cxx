/*
 * Implements named settings that hold one value per priority and can be set from text. The base
 * class registers each parameter with a configuration, tells callbacks about changes and decides
 * how a value may be shown; the typed classes turn text into a value in setParam, pass it to
 * setValue, and turn it back in valueText. Enum parameters store an index on top of the int class,
 * and 64-bit ones store a fixed text form on top of the string class. Secrets are replaced by a
 * placeholder wherever a value is shown or logged, and temporary copies of them are wiped.
 */
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Hex.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"
#include "lib1/plat/Utf8.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

  // Parameters of other source files are set during static initialisation,
  // so the writer must exist before its first use.
  plat::LogWriter& vlog() {
    // Built on the first call, whichever source file's initialisation makes it.
    static plat::LogWriter writer("ConfigParameter");
    return writer;
  }
  // Makes sure the writer exists after start-up even if no parameter has logged anything by then.
  const bool vlogRegistered = (vlog(), true);

}

namespace plat {

  const char* const hiddenValue = "<hidden>";

  // finder reports where the secret lies. In "user:pw@host" with start 5 and length 2 the result
  // is "user:<hidden>@host". Without a finder or a match the text comes back unchanged.
  String hideSecretPart(const char* text, SecretPartFinder finder) {
    size_t start = 0, length = 0;
    if (!text || !finder || !finder(text, start, length)) return String(text);
    DString shown;
    shown.append(text, static_cast<int>(start));
    shown.append(hiddenValue);
    shown.append(text + start + length);
    return shown.release();
  }

  namespace detail {
    // A null value equals only another null, not the empty text.
    bool sameValue(const String& a, const String& b) {
      if (!a.get() || !b.get()) return !a.get() && !b.get();
      return strcmp(a.get(), b.get()) == 0;
    }
    void wipeValue(String& v) {
      if (v.get()) wipe(v.buf(), strlen(v.get()));
    }
  }

  // Missing or empty text means true, so naming a switch without a value turns it on. The words
  // are compared without regard to case. When the text is not understood, *result keeps its old
  // content, so the caller must check the return value first.
  bool parseBool(const char* text, bool* result) {
    if (!text || !*text) {
      *result = true;
      return true;
    }
    static const char* const yes[] = {"on", "true", "yes"};
    static const char* const no[] = {"off", "false", "no"};
    if (strcmp(text, "1") == 0) {
      *result = true;
      return true;
    }
    if (strcmp(text, "0") == 0) {
      *result = false;
      return true;
    }
    for (const char* w : yes)
      if (strcasecmp(text, w) == 0) {
        *result = true;
        return true;
      }
    for (const char* w : no)
      if (strcasecmp(text, w) == 0) {
        *result = false;
        return true;
      }
    return false;
  }

  // The name and description pointers are kept, not copied, so the texts must outlive the
  // parameter unless ownStrings is called. Registration happens while the derived part is not yet
  // built, so addParam cannot rely on the overrides of the derived class.
  ConfigParameter::ConfigParameter(const char* n, Description desc, bool adv, Configuration* conf)
    : next(nullptr), name(n), descText(desc.text), descKey(desc.key), advanced(adv),
      owned(false), secret(false), config(nullptr) {
    (conf ? conf : Configuration::global())->addParam(this);
  }

  ConfigParameter::ConfigParameter(const ConfigParameter& other, Configuration* conf)
    : next(nullptr), name(other.name), descText(other.descText), descKey(other.descKey),
      advanced(other.advanced), owned(false), secret(other.secret), secretPart(other.secretPart),
      config(nullptr) {
    // The other parameter may be destroyed first, taking its own copies along, so this one needs
    // its own. Inside a constructor the call reaches only this class's version, which is why
    // EnumParameter copies its names itself. Callbacks are not taken over.
    if (other.owned) ownStrings();
    (conf ? conf : Configuration::global())->addParam(this);
  }

  ConfigParameter::~ConfigParameter() {
    if (config) config->removeParam(this);
  }

  void ConfigParameter::ownStrings() {
    // All copies are made before ownedStrings is replaced, because name and the others may already
    // point into it. Moving the vector hands over its elements, so the pointers taken from them
    // stay valid.
    std::vector<String> copies;
    copies.push_back(strDup(name));
    copies.push_back(strDup(descText));
    copies.push_back(strDup(descKey));
    name = copies[0].get();
    descText = copies[1].get();
    descKey = copies[2].get();
    ownedStrings = std::move(copies);
    owned = true;
  }

  // The answer of types that hold no number; getInt likewise gives 0.
  bool ConfigParameter::setInt(int, int) { return false; }

  int ConfigParameter::getInt() const { return 0; }

  const char* ConfigParameter::getDescription() const {
    // A literal text wins over a message key; with neither the result is empty but not null.
    if (descText) return descText;
    if (descKey) return translate(descKey, __FILE__, __LINE__, false);
    return "";
  }

  String ConfigParameter::getShownValueStr() const {
    // Tested before isBinary, so a secret binary parameter gives the same placeholder as other
    // secrets.
    if (secret) return String(hiddenValue);
    if (isBinary()) return String("<binary>");
    if (!secretPart) return getValueStr();
    String value = getValueStr();
    // value holds the full text including its secret part, and is wiped once the shown form has
    // been made.
    WipeOnExit wipe{value};
    return shownText(value);
  }

  String ConfigParameter::shownText(const char* text) const {
    if (secret) return String(hiddenValue);
    return hideSecretPart(text, secretPart);
  }

  // Undoes shownText for a text the user has edited. With the current value "user:pw@host" and the
  // typed "joe:<hidden>@host", the finder gives start 4 and length 8, the placeholder matches, and
  // the result is "joe:pw@host". If the user typed a new secret, the placeholder does not match
  // and the text is used as typed.
  String ConfigParameter::withSecretPartRestored(const char* typed) const {
    size_t start = 0, length = 0, nowStart = 0, nowLength = 0;
    if (!typed || !secretPart || !secretPart(typed, start, length) ||
        length != strlen(hiddenValue) || memcmp(typed + start, hiddenValue, length) != 0)
      return String(typed);
    String now = getValueStr();
    WipeOnExit wipeNow{now};
    // Nothing to stand for: the typed text is taken as it is.
    if (!now.get() || !secretPart(now, nowStart, nowLength)) return String(typed);
    DString restored;
    restored.setWipe(true);
    restored.append(typed, static_cast<int>(start));
    restored.append(now.get() + nowStart, static_cast<int>(nowLength));
    restored.append(typed + start + length);
    return restored.release();
  }

  // Removes only the preference and policy values; a value set at another priority stays in force.
  void ConfigParameter::resetToDefault() {
    unset(PreferencePriority, false);
    unset(PolicyPriority, false);
  }

  void ConfigParameter::copyValues(const ConfigParameter& other) {
    if (&other == this) return;
    // Both sets are read before anything is changed. The values travel as text, so each passes
    // through this parameter's own setParam and its checks.
    PriorityValues mine = getValues(), theirs = other.getValues();
    for (const auto& entry : mine) unset(entry.first, true);
    for (const auto& entry : theirs) setParam(entry.second.get(), entry.first);
    // The copies may hold a secret.
    for (PriorityValues* values : {&mine, &theirs})
      for (auto& entry : *values) detail::wipeValue(entry.second);
  }

  void ConfigParameter::addCallback(ParameterChangedCallback* cb) { callbacks.push_back(cb); }

  void ConfigParameter::removeCallback(ParameterChangedCallback* cb) {
    // Removes the callback wherever it occurs, even if it was added more than once.
    callbacks.erase(std::remove(callbacks.begin(), callbacks.end(), cb), callbacks.end());
  }

  void ConfigParameter::notify(int priority) {
    // A callback may remove itself (or others) while being told.
    std::vector<ParameterChangedCallback*> now = callbacks;
    // Walks the copy but asks the live list before each call, since a callback removed by an
    // earlier one may no longer exist. One added meanwhile is first told of the next change.
    for (ParameterChangedCallback* cb : now)
      if (std::find(callbacks.begin(), callbacks.end(), cb) != callbacks.end())
        cb->parameterChanged(this, priority);
  }

  void ConfigParameter::logSet(const char* valueText, int priority) const {
    // Parameters that wipe their values also keep them out of the log.
    const char* shown = wipesValues() ? hiddenValue : isBinary() ? "<binary>" : valueText;
    vlog().debug("set %s(%s) to %s, priority %d", name, typeWord(), shown, priority);
  }

  void ConfigParameter::logUnset(int priority, const char* nowText, int nowPriority) const {
    const char* shown = wipesValues() ? hiddenValue : isBinary() ? "<binary>" : nowText;
    vlog().debug("unset %s(%s) priority %d, now %s, priority %d", name, typeWord(), priority, shown,
                 nowPriority);
  }

  // Bool

  BoolParameter::BoolParameter(const char* n, Description d, bool v, bool adv, Configuration* c)
    : TypedParameter(n, d, adv, c) {
    setValue(v, DefaultPriority);
  }

  bool BoolParameter::setParam(const char* text, int priority) {
    bool v;
    if (!parseBool(text, &v)) {
      // Null text never gets here, because parseBool takes it as true.
      vlog().error("Bool parameter %s: invalid value '%s'", getName(),
                   isSecret() ? hiddenValue : text);
      return false;
    }
    return setValue(v, priority);
  }

  // As with the other clone methods, a null conf registers the copy with the global configuration.
  ConfigParameter* BoolParameter::clone(Configuration* conf) const { return new BoolParameter(*this, conf); }

  String BoolParameter::valueText(const bool& v) const { return String(v ? "1" : "0"); }

  // Int

  IntParameter::IntParameter(const char* n, Description d, int v, bool adv, Configuration* c,
                             int lo, int hi)
    : TypedParameter(n, d, adv, c), minimum(lo), maximum(hi) {
    // The default goes through setValue and so is not held against the range. EnumParameter relies
    // on this: its base stores 0 before any name is looked at, even where an empty list makes the
    // maximum -1.
    setValue(v, DefaultPriority);
  }

  bool IntParameter::setParam(const char* text, int priority) {
    int v;
    if (!text || !parseInt(&v, text, 0)) return false;
    return setInRange(v, priority);
  }

  bool IntParameter::setInRange(int value, int priority) {
    // Both limits are allowed values. Anything beyond them is refused and not moved to the nearest
    // limit.
    if (value < minimum || value > maximum) return false;
    return setValue(value, priority);
  }

  ConfigParameter* IntParameter::clone(Configuration* conf) const { return new IntParameter(*this, conf); }

  String IntParameter::valueText(const int& v) const {
    // The longest int, "-2147483648", takes 11 characters and the terminator.
    char buf[16] = "";
    return String(formatTo16(buf, "%d", v));
  }

  // Enum

  namespace {
    int countNames(const char* const* names) {
      int n = 0;
      while (names && names[n]) n++;
      return n;
    }
    // The index of the name, ignoring case, or -1 when text or the list is null or nothing fits.
    int findName(const char* const* names, const char* text) {
      for (int i = 0; text && names && names[i]; i++)
        if (strcasecmp(names[i], text) == 0) return i;
      return -1;
    }
  }

  EnumParameter::EnumParameter(const char* n, Description d, const char* defName,
                               const char* const* list, bool adv, Configuration* c)
    : IntParameter(n, d, 0, adv, c, 0, countNames(list) - 1), names(list) {
    int i = findName(names, defName);
    // Index 0 is already set by the base, so only a later name needs storing; an unknown default
    // leaves the first name in force. With "low", "mid" and "high" the range is 0 to 2, and the
    // default "mid" stores 1.
    if (i > 0) setInRange(i, DefaultPriority);
  }

  EnumParameter::EnumParameter(const EnumParameter& other, Configuration* conf)
    : IntParameter(other, conf), names(other.names) {
    if (other.ownsStrings()) takeNames(other.names);
  }

  // from may be the list this object already owns, so the new one is complete before the old one
  // is released. The pointers are collected only after the last push_back into copies, since a
  // growing vector moves its elements.
  void EnumParameter::takeNames(const char* const* from) {
    std::vector<String> copies;
    std::vector<const char*> list;
    for (int i = 0; from && from[i]; i++) copies.push_back(strDup(from[i]));
    for (const String& s : copies) list.push_back(s.get());
    list.push_back(nullptr);
    ownedNames = std::move(copies);
    ownedNameList = std::move(list);
    names = ownedNameList.data();
  }

  void EnumParameter::ownStrings() {
    ConfigParameter::ownStrings();
    takeNames(names);
  }

  bool EnumParameter::setParam(const char* text, int priority) {
    // The index must be tested before use, as -1 stands for an unknown name.
    int i = findName(names, text);
    return i >= 0 && setInRange(i, priority);
  }

  String EnumParameter::getValueStr() const { return String(names[getValue()]); }

  PriorityValues EnumParameter::getValues() const {
    PriorityValues out;
    // Gives names instead of numbers, the form that setParam reads back when copyValues transfers
    // them.
    for (const auto& entry : values) out[entry.first] = String(names[entry.second]);
    return out;
  }

  ConfigParameter* EnumParameter::clone(Configuration* conf) const { return new EnumParameter(*this, conf); }

  // String

  StringParameter::StringParameter(const char* n, Description d, const char* v, bool adv,
                                   Configuration* c, bool isSecretValue)
    : TypedParameter(n, d, adv, c) {
    // Comes before setValue so that the default is already treated as secret when it is stored.
    setSecret(isSecretValue);
    if (!v) {
      AssertionFail a("v", __FILE__, __LINE__);
      a.addDetail("Default value <null> for %s not allowed", n);
      fatalError(a);
    }
    setValue(String(v), DefaultPriority);
  }

  // Null is refused with false, but malformed UTF-8 throws, so callers have two kinds of failure
  // to handle.
  bool StringParameter::setParam(const char* text, int priority) {
    if (!text) return false;
    if (!isValidUtf8(text)) throw BadUtf8("Bad UTF-8 string for %s", getName());
    String value(text);
    if (!wipesValues()) return setValue(value, priority);
    // The local copy is wiped on each way out, also when setValue throws.
    WipeOnExit wipe{value};
    return setValue(value, priority);
  }

  ConfigParameter* StringParameter::clone(Configuration* conf) const { return new StringParameter(*this, conf); }

  String StringParameter::valueText(const String& v) const { return String(v.get() ? v.get() : ""); }

  // S64

  namespace {
    // Yields 22 characters, the six of "int64:" and 16 lower-case digits. Negative numbers appear
    // in two's complement: -2 ends in fffffffffffffffe.
    String int64Text(int64_t v) {
      char buf[32];
      snprintf(buf, sizeof(buf), "int64:%016" PRIx64, static_cast<uint64_t>(v));
      return String(buf);
    }
    bool isLowerHex(const char* p, size_t n) {
      for (size_t i = 0; i < n; i++)
        if (!((p[i] >= '0' && p[i] <= '9') || (p[i] >= 'a' && p[i] <= 'f'))) return false;
      return true;
    }
  }

  S64Parameter::S64Parameter(const char* n, Description d, int64_t v, bool adv, Configuration* c)
    : StringParameter(n, d, int64Text(v).get(), adv, c) {}

  // Takes either the stored form itself or eight bytes in hex, highest byte first:
  // "0000000000000100" is 256. The second form is rewritten by int64Text, so the stored texts
  // share one shape.
  bool S64Parameter::setParam(const char* text, int priority) {
    if (!text) return false;
    if (startsWith(text, "int64:") && strlen(text) == 22 && isLowerHex(text + 6, 16))
      return setValue(String(text), priority);
    MBuf<unsigned char> bytes;
    if (!hexToBin(text, bytes) || bytes.length() != 8) return false;
    uint64_t v = 0;
    for (int i = 0; i < 8; i++) v = v << 8 | bytes[i];
    return setValue(int64Text(static_cast<int64_t>(v)), priority);
  }

  bool S64Parameter::setInt64(int64_t value, int priority) { return setValue(int64Text(value), priority); }

  int64_t S64Parameter::getInt64() const {
    const char* t = getValueText();
    uint64_t v = 0;
    // Skips the six characters of "int64:" and adds four bits per digit, so a final "1f" gives 1 *
    // 16 + 15 = 31. There is no check here: it depends on the setters storing only lower-case
    // digits after the prefix.
    for (const char* p = t + 6; *p; p++) v = v << 4 | static_cast<uint64_t>(*p <= '9' ? *p - '0' : *p - 'a' + 10);
    return static_cast<int64_t>(v);
  }

  // Binary

  BinaryParameter::BinaryParameter(const char* n, Description d, int length,
                                   const unsigned char* bytes, Configuration* c, bool adv,
                                   bool isSecretValue)
    : TypedParameter(n, d, adv, c) {
    // As for strings, the flag must be in place before the default is stored.
    setSecret(isSecretValue);
    setValue(MBuf<unsigned char>(bytes, length, isSecretValue), DefaultPriority);
  }

  bool BinaryParameter::setParam(const char* text, int priority) {
    if (!text) return false;
    MBuf<unsigned char> bytes;
    // Set before decoding, so that the bytes of a secret are wiped even when the text turns out to
    // be invalid.
    bytes.setWipe(isSecret());
    if (!hexToBin(text, bytes)) return false;
    return setValue(bytes, priority);
  }

  bool BinaryParameter::setData(int length, const unsigned char* bytes, int priority) {
    return setValue(MBuf<unsigned char>(bytes, length, isSecret()), priority);
  }

  void BinaryParameter::getData(MBuf<unsigned char>& buffer) const { buffer.assign(getValue()); }

  ConfigParameter* BinaryParameter::clone(Configuration* conf) const { return new BinaryParameter(*this, conf); }

  String BinaryParameter::valueText(const MBuf<unsigned char>& v) const {
    return binToHex(v.length(), v.data());
  }

}
