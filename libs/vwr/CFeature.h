#ifndef LIBS_VWR_CFEATURE_H
#define LIBS_VWR_CFEATURE_H

#include "lib1/plat/String.h"
#include "libs/vwr/Feature.h"

#include <ostream>
#include <vector>

namespace vwr {

  class CConnOptions;
  class CFeatureMgr;
  class CModule;
  class CSession;

  // A viewer feature: makes one module per session while it is enabled.
  class CFeature : public feature::Feature {
  public:
    CFeature(const char* name, CFeatureMgr* manager);
    ~CFeature() override;

    void enabledChanged() override;
    virtual void registerParameters(CConnOptions&) {}
    // Offered each command-line option first; true when consumed (the
    // cursor then stands after every word used).
    virtual bool handleArg(const char* const*& /*cursor*/) { return false; }
    virtual void argHandled(const char* const* /*cursor*/) {}
    // The whole command line has been read: every option is set and hosts
    // holds the host words.
    virtual void argsProcessed(const plat::StringList& /*hosts*/) {}
    virtual void printCommandUsage(std::ostream&, bool /*all*/) {}
    virtual void printOptionUsage(std::ostream&, bool /*all*/) {}
    virtual void sessionChanged(CSession* session, bool added);
    virtual void updateSession(CSession* session);
    // Builds the module and calls addModule; a feature without a
    // per-session part keeps this default.
    virtual void createModule(CSession*) {}

    CModule* findModule(CSession* session) const;
    void addModule(CModule* module, bool add);
    void removeModules(CSession* session);

    CFeatureMgr* featureMgr() const;
    // Newest first.
    std::vector<CModule*> modules;
  };

}

#endif
