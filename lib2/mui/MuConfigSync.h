#ifndef LIB2_MUI_MUCONFIGSYNC_H
#define LIB2_MUI_MUCONFIGSYNC_H

#include "lib1/plat/String.h"

#include <map>
#include <memory>
#include <vector>

namespace plat {
  class ConfigParameter;
  class Configuration;
}

namespace mui {

  class MuCheck;
  class MuChoice;
  class MuConfigSync;
  class MuEdit;
  class MuElement;

  // Ties one control to one named parameter. Stores write at priority 50;
  // a value held at priority 0 (policy) locks the control.
  class MuSync {
  public:
    explicit MuSync(const char* name);
    virtual ~MuSync() {}
    MuSync(const MuSync&) = delete;
    MuSync& operator=(const MuSync&) = delete;

    virtual MuElement* control() = 0;
    virtual void load(plat::ConfigParameter* p) = 0;
    virtual void store(plat::ConfigParameter* p) = 0;
    virtual bool isLocked(plat::ConfigParameter* p);

    // Look the parameter up by name; a missing one is a programming error.
    void loadFrom(plat::Configuration* conf);
    void storeTo(plat::Configuration* conf);
    bool isLockedIn(plat::Configuration* conf);

    const char* getName() const { return name; }

  protected:
    plat::String name;
  };

  class MuSyncEdit : public MuSync {
  public:
    MuSyncEdit(MuEdit* edit, const char* name) : MuSync(name), edit(edit) {}
    MuElement* control() override;
    void load(plat::ConfigParameter* p) override;
    void store(plat::ConfigParameter* p) override;
  private:
    MuEdit* edit;
  };

  // A value that is neither text shows the third state and is written back
  // as it was while the box stays there.
  class MuSyncCheck : public MuSync {
  public:
    MuSyncCheck(MuCheck* check, const char* name, const char* onText, const char* offText);
    MuElement* control() override;
    void load(plat::ConfigParameter* p) override;
    void store(plat::ConfigParameter* p) override;
  private:
    MuCheck* check;
    plat::String onText, offText, other;
  };

  // The parameter's integer is the item id.
  class MuSyncChoice : public MuSync {
  public:
    MuSyncChoice(MuChoice* choice, const char* name) : MuSync(name), choice(choice) {}
    MuElement* control() override;
    void load(plat::ConfigParameter* p) override;
    void store(plat::ConfigParameter* p) override;
  protected:
    MuChoice* choice;
  };

  // Each item id stands for a parameter text.
  class MuSyncChoiceMapped : public MuSyncChoice {
  public:
    MuSyncChoiceMapped(MuChoice* choice, const char* name, const std::map<int, const char*>& map);
    void setMapping(int id, const char* text);
    void load(plat::ConfigParameter* p) override;
    void store(plat::ConfigParameter* p) override;
  private:
    std::map<int, plat::String> mapping;
  };

  // Decides from one parameter whether a control may be enabled.
  class MuEnabler {
  public:
    explicit MuEnabler(const char* name);
    virtual ~MuEnabler() {}
    MuEnabler(const MuEnabler&) = delete;
    MuEnabler& operator=(const MuEnabler&) = delete;

    virtual bool isEnabled(plat::ConfigParameter* p) = 0;
    // A control wrote the parameter.
    virtual void parameterChanged(plat::ConfigParameter*, MuElement*) {}

    bool isEnabledIn(plat::Configuration* conf);
    void parameterChangedIn(plat::Configuration* conf, MuElement* control);

    const char* getName() const { return name; }

  protected:
    plat::String name;
  };

  class MuEnablerBool : public MuEnabler {
  public:
    MuEnablerBool(const char* name, bool invert) : MuEnabler(name), invert(invert) {}
    bool isEnabled(plat::ConfigParameter* p) override;
  private:
    bool invert;
  };

  // Enabled unless the value comes from policy.
  class MuEnablerPolicy : public MuEnabler {
  public:
    explicit MuEnablerPolicy(const char* name) : MuEnabler(name) {}
    bool isEnabled(plat::ConfigParameter* p) override;
  };

  class MuEnablerMapped : public MuEnabler {
  public:
    MuEnablerMapped(const char* name, const std::map<const char*, bool>& map, bool def);
    bool isEnabled(plat::ConfigParameter* p) override;
    bool knows(const char* text) const;
  private:
    std::map<plat::String, bool, plat::StrLess> mapping;
    bool def;
  };

  // One check box standing for several parameters; each member is a sync
  // of its own, and the box shows what the members' rules make of them.
  class MuSyncCheckMulti {
  public:
    class Sync;
    // Shared by the members; the group goes with its last member.
    typedef std::shared_ptr<MuSyncCheckMulti> Handle;

    static Handle create(MuCheck* check);

    // Takes the enabler; the member's parameter is the enabler's.
    Sync* addCheck(const Handle& group, MuEnabler* enabler, const char* onText, const char* offText,
                   bool checkSetsOn, bool uncheckSetsOff, bool offForcesUnchecked,
                   bool onForcesChecked);
    void registerWith(MuConfigSync* configSync);
    void update();
    // The box follows changes of the parameter made by other controls (or
    // by the one given).
    void followParameter(MuConfigSync* configSync, const char* name, MuElement* control);

    MuCheck* getCheck() const { return check; }

    class Sync : public MuSync {
    public:
      Sync(const Handle& group, MuEnabler* enabler, const char* onText, const char* offText,
           bool checkSetsOn, bool uncheckSetsOff, bool offForcesUnchecked, bool onForcesChecked);
      MuElement* control() override;
      void load(plat::ConfigParameter* p) override;
      void store(plat::ConfigParameter* p) override;

      Handle group;
      std::unique_ptr<MuEnabler> enabler;
      plat::String onText, offText;
      bool on = false, unrecognised = false;
      const bool checkSetsOn, uncheckSetsOff, offForcesUnchecked, onForcesChecked;

    private:
      void compute(plat::ConfigParameter* p);
    };

  private:
    explicit MuSyncCheckMulti(MuCheck* check) : check(check) {}
    MuCheck* check;
    std::vector<Sync*> members;
  };

  // The syncs and enablers of one configuration section, which it owns.
  class MuConfigSync {
  public:
    MuConfigSync() {}
    ~MuConfigSync() { clear(); }
    MuConfigSync(const MuConfigSync&) = delete;
    MuConfigSync& operator=(const MuConfigSync&) = delete;

    void addSync(MuSync* sync);
    // A null control: evaluated and told of changes, enabling nothing.
    void addEnabler(MuElement* control, MuEnabler* enabler);
    // Loads every control, sets the locks and evaluates the enablers.
    void refresh(plat::Configuration* conf);
    void storeAll(plat::Configuration* conf);
    // Stores the control's parameters and re-evaluates the controls whose
    // enablers name them; locks change only on refresh.
    void controlChanged(plat::Configuration* conf, MuElement* control);
    void updateEnabled(plat::Configuration* conf, MuElement* control);
    void clear();

    bool hasSyncs() const { return !syncs.empty(); }

  private:
    std::multimap<MuElement*, std::unique_ptr<MuSync>> syncs;
    std::multimap<MuElement*, std::unique_ptr<MuEnabler>> enablers;
  };

}

#endif
