#ifndef LIB1_PLAT_CONFIGURATION_H
#define LIB1_PLAT_CONFIGURATION_H

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/String.h"

#include <cstdio>
#include <deque>
#include <map>
#include <vector>

namespace plat {

  class Configuration;

  // Name-to-value pairs an alias expands into; names compare ignoring case.
  typedef std::map<String, String, StrCaseLess> AliasValues;

  // An old parameter name that expands into settings of its targets.
  class ParameterAlias {
  public:
    // Registers itself in conf (null: "Global") under aliasName.
    ParameterAlias(const char* aliasName, ConfigParameter* target, Configuration* conf = nullptr);
    // Not registered; the owner calls Configuration::addAlias.
    explicit ParameterAlias(const char* target1, const char* target2 = nullptr,
                            const char* target3 = nullptr);
    virtual ~ParameterAlias() {}
    void addTarget(const char* name);
    const StringList& getTargets() const { return targets; }
    virtual bool expand(const char* aliasName, const char* value, AliasValues& out);
  private:
    StringList targets;
  };

  // A named set of parameters with child sets and aliases.
  class Configuration {
  public:
    Configuration(const char* name, const char* descriptionKey = nullptr);
    // A flat deep copy: every parameter of other and its children cloned.
    Configuration(const Configuration& other);
    Configuration& operator=(const Configuration&) = delete;
    ~Configuration();

    // The process-wide set, made on first use.
    static Configuration* global();

    const char* getName() const { return name.get(); }
    const char* getDescriptionKey() const { return descKey; }
    ConfigParameter* head() const { return params; }
    const std::vector<Configuration*>& getChildren() const { return children; }

    // Sets that own their parameters delete them (copies, sets read from
    // parameter files).
    void setOwnsParams(bool owns);
    void removeAll();
    ConfigParameter* find(const char* name) const;
    // As find, but throws "Parameter %s not found".
    ConfigParameter* get(const char* name) const;
    bool set(const char* name, const char* value, int priority);
    bool setPart(const char* name, int nameLength, const char* value, int priority);
    void addChild(Configuration* child, bool add);
    void addAlias(const char* aliasName, ParameterAlias* alias);
    const std::map<String, ParameterAlias*, StrCaseLess>& getAliases() const { return aliases; }
    void copyValues(const Configuration& source, bool recursive);
    bool sameValues(const Configuration& other) const;
    void logValues() const;

    // Command line: arguments are a null-terminated array.
    bool setFromArg(const char* arg, int priority);
    bool processArg(const char* const*& cursor);
    static bool isHelpArg(const char* arg);
    // usage(0) plain, usage(1) "all", usage(2) "xml"; it ends the process.
    typedef void (*UsageFunction)(int mode);
    void processArgs(const char* const*& cursor, UsageFunction usage);
    void parseCommandLine(const char* const* args, UsageFunction usage);
    // The "BadCmdLineArg" error for an argument nobody takes.
    static Exception badArgument(const char* arg, bool withHelpHint);
    // True when the argument names or sets a secret parameter, itself or
    // through an alias: "Name", "-Name" or "--Name" (whose value would be
    // the next word), or "[-[-]]Name=value".
    bool isSecretArg(const char* arg) const;
    // For a parameter whose values hold a secret in part, named by arg as
    // isSecretArg reads it: where that part lies in value, the text after
    // arg's '=' or the word after arg.
    bool findSecretPart(const char* arg, const char* value, size_t& start, size_t& length) const;
    // As badArgument, but a refused secret is named and its value hidden,
    // or the secret part of its value.
    Exception refuseArgument(const char* arg, bool withHelpHint) const;

    void printParameters(bool all, bool showDefaults, FILE* out, int width, int nameWidth) const;
    void printUsage(bool all, bool showDefaults) const;

    class Iterator {
    public:
      Iterator(const Configuration* conf, bool recursive);
      ConfigParameter* next();
    private:
      std::deque<const Configuration*> queue;
      const Configuration* current;
      ConfigParameter* param;
      bool recursive;
    };

  private:
    friend class ConfigParameter;
    void addParam(ConfigParameter* p);
    void removeParam(ConfigParameter* p);
    ConfigParameter* findOwn(const char* name, size_t length) const;
    bool isSecretName(const char* name) const;
    SecretPartFinder secretPartOf(const char* name) const;

    String name;
    const char* descKey;
    ConfigParameter* params;
    std::vector<Configuration*> children;
    bool ownsParams;
    std::map<String, ParameterAlias*, StrCaseLess> aliases;
  };

}

#endif
