#ifndef LIB1_PLAT_CONFIGPARAMETER_H
#define LIB1_PLAT_CONFIGPARAMETER_H

#include "lib1/plat/MBuf.h"
#include "lib1/plat/String.h"

#include <climits>
#include <cstdint>
#include <map>
#include <vector>

namespace plat {

  class Configuration;
  class ConfigParameter;

  // Priorities: the lowest number holding a value wins.
  enum {
    PolicyPriority = 0,
    PreferencePriority = 50,
    DefaultPriority = 100,
  };

  class ParameterChangedCallback {
  public:
    virtual ~ParameterChangedCallback() {}
    virtual void parameterChanged(ConfigParameter* parameter, int priority) = 0;
  };

  // Marks a description as a message-catalogue key.
  struct TextKey {
    explicit constexpr TextKey(const char* k) : key(k) {}
    const char* key;
  };

  // A parameter description: literal text, or a catalogue key (TextKey).
  struct Description {
    Description(const char* literal) : text(literal), key(nullptr) {}
    Description(TextKey k) : text(nullptr), key(k.key) {}
    const char* text;
    const char* key;
  };

  typedef std::map<int, String> PriorityValues;

  // What logs and messages show in place of a secret value.
  extern const char* const hiddenValue;

  // Where the secret part of a value lies (a password inside an address):
  // bytes start to start + length. False when the value holds none.
  typedef bool (*SecretPartFinder)(const char* value, size_t& start, size_t& length);

  // text with the part finder finds replaced by hiddenValue.
  String hideSecretPart(const char* text, SecretPartFinder finder);

  // Whether the text is one of the boolean words ("1", "on", "true", "yes",
  // "0", "off", "false", "no"; null or empty mean true).
  bool parseBool(const char* text, bool* result);

  // A named, typed setting holding one value per priority.
  class ConfigParameter {
  public:
    virtual ~ConfigParameter();

    virtual bool setParam(const char* text, int priority) = 0;
    virtual void unset(int priority, bool notify = true) = 0;
    virtual bool setInt(int value, int priority);
    virtual String getValueStr() const = 0;
    virtual int getInt() const;
    virtual int getPriority() const = 0;
    virtual PriorityValues getValues() const = 0;
    virtual bool isBool() const { return false; }
    virtual bool isInt() const { return false; }
    virtual bool isString() const { return false; }
    virtual bool isEnum() const { return false; }
    virtual bool isBinary() const { return false; }
    // A copy with every priority's value, in conf (null: "Global").
    virtual ConfigParameter* clone(Configuration* conf) const = 0;
    // Takes private copies of name and descriptions (parameters made at
    // run time from files).
    virtual void ownStrings();

    const char* getName() const { return name; }
    const char* getDescription() const;
    const char* getDescriptionText() const { return descText; }
    const char* getDescriptionKey() const { return descKey; }
    bool isAdvanced() const { return advanced; }
    bool ownsStrings() const { return owned; }
    Configuration* getConfiguration() const { return config; }
    ConfigParameter* getNext() const { return next; }

    // Secret values (passwords) never appear in logs, listings or dumps.
    bool isSecret() const { return secret; }
    void setSecret(bool s) { secret = s; }
    // A value that holds a secret in part appears with that part hidden,
    // and is wiped on release as a secret is. The lines that log each
    // change hide it whole: a value being typed may hold a secret whose
    // end has not come yet.
    void setSecretPart(SecretPartFinder finder) { secretPart = finder; }
    SecretPartFinder getSecretPart() const { return secretPart; }
    // The effective value as logs and dumps may show it: "<hidden>" for
    // secrets, "<binary>" for binary values, else getValueStr with any
    // secret part hidden.
    String getShownValueStr() const;
    // A value's text as logs, listings and dialogs may show it.
    String shownText(const char* text) const;
    // A text typed over the shown value: a secret part still shown as
    // hiddenValue stands for the effective value's. The caller wipes it.
    String withSecretPartRestored(const char* typed) const;

    void resetToDefault();
    bool isLockedByPolicy() const { return getPriority() < PreferencePriority; }
    void copyValues(const ConfigParameter& other);
    void addCallback(ParameterChangedCallback* cb);
    void removeCallback(ParameterChangedCallback* cb);

  protected:
    ConfigParameter(const char* name, Description desc, bool advanced, Configuration* conf);
    // For clones: same name, descriptions, flags; no callbacks.
    ConfigParameter(const ConfigParameter& other, Configuration* conf);
    ConfigParameter(const ConfigParameter&) = delete;
    ConfigParameter& operator=(const ConfigParameter&) = delete;

    // "Bool", "Int", "String" or "Binary" in the log lines.
    virtual const char* typeWord() const = 0;
    void logSet(const char* valueText, int priority) const;
    void logUnset(int priority, const char* nowText, int nowPriority) const;
    void notify(int priority);
    bool wipesValues() const { return secret || secretPart; }

  private:
    friend class Configuration;
    ConfigParameter* next;
    const char* name;
    const char* descText;
    const char* descKey;
    bool advanced;
    bool owned;
    bool secret;
    SecretPartFinder secretPart = nullptr;
    Configuration* config;
    std::vector<ParameterChangedCallback*> callbacks;
    std::vector<String> ownedStrings;
  };

  namespace detail {
    inline bool sameValue(bool a, bool b) { return a == b; }
    inline bool sameValue(int a, int b) { return a == b; }
    bool sameValue(const String& a, const String& b);
    inline bool sameValue(const MBuf<unsigned char>& a, const MBuf<unsigned char>& b) { return a == b; }
    inline void wipeValue(bool&) {}
    inline void wipeValue(int&) {}
    void wipeValue(String& v);
    inline void wipeValue(MBuf<unsigned char>& v) { v.setWipe(true); v.clear(); }
  }

  // The values of one type by priority; the default at 100 always exists.
  template<class T> class TypedParameter : public ConfigParameter {
  public:
    ~TypedParameter() override {
      if (wipesValues())
        for (auto& entry : values) detail::wipeValue(entry.second);
    }

    // Stores value at priority; an equal value already there changes
    // nothing and is not reported.
    bool setValue(const T& value, int priority) {
      auto it = values.find(priority);
      if (it != values.end()) {
        if (detail::sameValue(it->second, value)) return true;
        if (wipesValues()) detail::wipeValue(it->second);
        it->second = value;
      } else {
        values.emplace(priority, value);
      }
      // A value holding a secret, whole or in part, is never shown here, so
      // no copy of it is made.
      logSet(wipesValues() ? nullptr : valueText(value).get(), priority);
      notify(priority);
      return true;
    }

    void unset(int priority, bool notifyCallbacks = true) override {
      if (priority == DefaultPriority) return;
      auto it = values.find(priority);
      if (it == values.end()) return;
      if (wipesValues()) detail::wipeValue(it->second);
      values.erase(it);
      logUnset(priority, wipesValues() ? nullptr : valueText(values.begin()->second).get(),
               values.begin()->first);
      if (notifyCallbacks) notify(priority);
    }

    String getValueStr() const override { return valueText(getValue()); }
    int getPriority() const override { return values.begin()->first; }
    PriorityValues getValues() const override {
      PriorityValues out;
      for (const auto& entry : values) out[entry.first] = valueText(entry.second);
      return out;
    }

    // The effective value.
    const T& getValue() const { return values.begin()->second; }

  protected:
    TypedParameter(const char* name, Description desc, bool advanced, Configuration* conf)
      : ConfigParameter(name, desc, advanced, conf) {}
    TypedParameter(const TypedParameter& other, Configuration* conf)
      : ConfigParameter(other, conf), values(other.values) {}

    // The value's text as set and unset log lines show it.
    virtual String valueText(const T& value) const = 0;

    std::map<int, T> values;
  };

  class BoolParameter : public TypedParameter<bool> {
  public:
    BoolParameter(const char* name, Description desc, bool defValue,
                  bool advanced = false, Configuration* conf = nullptr);
    bool setParam(const char* text, int priority) override;
    bool setInt(int value, int priority) override { return setValue(value != 0, priority); }
    int getInt() const override { return getValue() ? 1 : 0; }
    bool isBool() const override { return true; }
    ConfigParameter* clone(Configuration* conf) const override;
    operator bool() const { return getValue(); }
  protected:
    BoolParameter(const BoolParameter& other, Configuration* conf) : TypedParameter(other, conf) {}
    const char* typeWord() const override { return "Bool"; }
    String valueText(const bool& v) const override;
  };

  class IntParameter : public TypedParameter<int> {
  public:
    IntParameter(const char* name, Description desc, int defValue, bool advanced = false,
                 Configuration* conf = nullptr, int minValue = INT_MIN, int maxValue = INT_MAX);
    bool setParam(const char* text, int priority) override;
    bool setInt(int value, int priority) override { return setInRange(value, priority); }
    bool setInRange(int value, int priority);
    int getInt() const override { return getValue(); }
    bool isInt() const override { return true; }
    ConfigParameter* clone(Configuration* conf) const override;
    int getMinimum() const { return minimum; }
    int getMaximum() const { return maximum; }
    operator int() const { return getValue(); }
  protected:
    IntParameter(const IntParameter& other, Configuration* conf)
      : TypedParameter(other, conf), minimum(other.minimum), maximum(other.maximum) {}
    const char* typeWord() const override { return "Int"; }
    String valueText(const int& v) const override;
    int minimum, maximum;
  };

  // An index into a null-terminated list of names, set by name.
  class EnumParameter : public IntParameter {
  public:
    EnumParameter(const char* name, Description desc, const char* defName,
                  const char* const* names, bool advanced = false, Configuration* conf = nullptr);
    bool setParam(const char* text, int priority) override;
    String getValueStr() const override;
    PriorityValues getValues() const override;
    bool isEnum() const override { return true; }
    ConfigParameter* clone(Configuration* conf) const override;
    void ownStrings() override;
    const char* const* getNames() const { return names; }
    const char* getValueName() const { return names[getValue()]; }
  protected:
    EnumParameter(const EnumParameter& other, Configuration* conf);
  private:
    void takeNames(const char* const* from);
    const char* const* names;
    std::vector<String> ownedNames;
    std::vector<const char*> ownedNameList;
  };

  class StringParameter : public TypedParameter<String> {
  public:
    StringParameter(const char* name, Description desc, const char* defValue,
                    bool advanced = false, Configuration* conf = nullptr, bool secret = false);
    bool setParam(const char* text, int priority) override;
    bool isString() const override { return true; }
    ConfigParameter* clone(Configuration* conf) const override;
    // The effective text, valid until the next change.
    const char* getValueText() const { return getValue().get(); }
    operator const char*() const { return getValue().get(); }
  protected:
    StringParameter(const StringParameter& other, Configuration* conf) : TypedParameter(other, conf) {}
    const char* typeWord() const override { return "String"; }
    String valueText(const String& v) const override;
  };

  // A 64-bit value stored as "int64:" and 16 lower-case hex digits.
  class S64Parameter : public StringParameter {
  public:
    S64Parameter(const char* name, Description desc, int64_t defValue,
                 bool advanced = false, Configuration* conf = nullptr);
    bool setParam(const char* text, int priority) override;
    bool setInt64(int64_t value, int priority);
    int64_t getInt64() const;
  };

  class BinaryParameter : public TypedParameter<MBuf<unsigned char> > {
  public:
    BinaryParameter(const char* name, Description desc, int length, const unsigned char* bytes,
                    Configuration* conf = nullptr, bool advanced = false, bool secret = false);
    bool setParam(const char* text, int priority) override;
    bool isBinary() const override { return true; }
    ConfigParameter* clone(Configuration* conf) const override;
    void getData(MBuf<unsigned char>& buffer) const;
    int length() const { return getValue().length(); }
    bool setData(int length, const unsigned char* bytes, int priority);
  protected:
    BinaryParameter(const BinaryParameter& other, Configuration* conf) : TypedParameter(other, conf) {}
    const char* typeWord() const override { return "Binary"; }
    String valueText(const MBuf<unsigned char>& v) const override;
  };

}

#endif
