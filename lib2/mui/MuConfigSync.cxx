/*
 * Carries values between the controls of a settings page and named parameters of a working
 * configuration, and enables controls from those same parameters. A refresh loads and locks the
 * controls first and evaluates the enablers after that. A user's change runs the other way:
 * controlChanged stores what the control is bound to, then turns to the enablers that name the
 * same parameter. A check box standing for several parameters joins in as several syncs on one
 * control, sharing a group object that works out the box's state.
 */
#include "lib2/mui/MuConfigSync.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib2/mui/MuCheck.h"
#include "lib2/mui/MuChoice.h"
#include "lib2/mui/MuEdit.h"

#include <cstring>
#include <set>
#include <strings.h>

namespace mui {

  namespace {

    plat::LogWriter vlog("MuConfigSync");

    // Names are fixed by the pages, so a missing one is a programming error.
    plat::ConfigParameter* lookUp(plat::Configuration* conf, const char* name) {
      plat::ConfigParameter* p = conf->find(name);
      if (!p) vlog.error("parameter %s missing", name ? name : "");
      PLAT_ASSERT(p);
      return p;
    }

    // Compares exactly; a null on either side matches nothing, not even another null.
    bool sameText(const plat::String& a, const char* b) {
      return a.get() && b && strcmp(a.get(), b) == 0;
    }

    // Ignores case, unlike sameText, because it compares parameter names and not values.
    bool sameName(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

    const int priority = plat::PreferencePriority;

  }

  MuSync::MuSync(const char* n) : name(n) {}

  bool MuSync::isLocked(plat::ConfigParameter* p) { return p->getPriority() == plat::PolicyPriority; }

  void MuSync::loadFrom(plat::Configuration* conf) { load(lookUp(conf, name)); }
  void MuSync::storeTo(plat::Configuration* conf) { store(lookUp(conf, name)); }
  bool MuSync::isLockedIn(plat::Configuration* conf) { return isLocked(lookUp(conf, name)); }

  MuElement* MuSyncEdit::control() { return edit; }
  // A value holding a secret in part shows it hidden, and keeps it while
  // the text still shows it so.
  void MuSyncEdit::load(plat::ConfigParameter* p) {
    plat::String value = p->getValueStr();
    if (!p->getSecretPart()) {
      edit->setText(value);
      return;
    }
    // The local copy holds the secret in clear. The guard is declared after it and so destroyed
    // before it, while the string still exists.
    plat::WipeOnExit wipe{value};
    edit->setText(p->shownText(value));
  }

  void MuSyncEdit::store(plat::ConfigParameter* p) {
    plat::String typed = edit->getText();
    if (!p->getSecretPart()) {
      p->setParam(typed, priority);
      return;
    }
    // The field may still show the hidden form; stored as typed, that form would replace the real
    // secret.
    plat::String value = p->withSecretPartRestored(typed);
    plat::WipeOnExit wipeTyped{typed}, wipeValue{value};
    p->setParam(value, priority);
  }

  MuSyncCheck::MuSyncCheck(MuCheck* check, const char* name, const char* on, const char* off)
    : MuSync(name), check(check), onText(on), offText(off) {}

  MuElement* MuSyncCheck::control() { return check; }

  void MuSyncCheck::load(plat::ConfigParameter* p) {
    plat::String value = p->getValueStr();
    if (sameText(value, onText)) {
      check->setChecked(true);
    } else if (sameText(value, offText)) {
      check->setChecked(false);
    } else {
      other = std::move(value);
      check->setIndeterminate(true);
    }
  }

  void MuSyncCheck::store(plat::ConfigParameter* p) {
    if (check->isIndeterminate()) {
      // Null when load has met no unrecognised value, or when that value was itself null; the
      // parameter is then left alone.
      if (!other.isNull()) p->setParam(other, priority);
    } else {
      p->setParam(check->isChecked() ? onText : offText, priority);
    }
  }

  MuElement* MuSyncChoice::control() { return choice; }
  void MuSyncChoice::load(plat::ConfigParameter* p) { choice->setSelected(p->getInt()); }
  void MuSyncChoice::store(plat::ConfigParameter* p) { p->setInt(choice->getSelected(), priority); }

  MuSyncChoiceMapped::MuSyncChoiceMapped(MuChoice* choice, const char* name,
                                         const std::map<int, const char*>& map)
    : MuSyncChoice(choice, name) {
    for (const auto& entry : map) setMapping(entry.first, entry.second);
  }

  void MuSyncChoiceMapped::setMapping(int id, const char* text) { mapping[id] = plat::String(text); }

  void MuSyncChoiceMapped::load(plat::ConfigParameter* p) {
    plat::String value = p->getValueStr();
    // Ids are tried in ascending order, so the lower of two ids sharing a text wins: with 1 and 3
    // both mapped to "a", the value "a" selects 1.
    for (const auto& entry : mapping) {
      if (sameText(entry.second, value)) {
        choice->setSelected(entry.first);
        return;
      }
    }
    choice->setSelected(-1);
  }

  void MuSyncChoiceMapped::store(plat::ConfigParameter* p) {
    // A selection without a mapping writes nothing, so the parameter keeps its value.
    auto it = mapping.find(choice->getSelected());
    if (it != mapping.end()) p->setParam(it->second, priority);
  }

  MuEnabler::MuEnabler(const char* n) : name(n) {}

  bool MuEnabler::isEnabledIn(plat::Configuration* conf) { return isEnabled(lookUp(conf, name)); }

  void MuEnabler::parameterChangedIn(plat::Configuration* conf, MuElement* control) {
    parameterChanged(lookUp(conf, name), control);
  }

  // The second comparison works as an exclusive or: a value of 1 gives true, or false with invert
  // set, and 0 gives the reverse.
  bool MuEnablerBool::isEnabled(plat::ConfigParameter* p) { return (p->getInt() != 0) != invert; }

  bool MuEnablerPolicy::isEnabled(plat::ConfigParameter* p) {
    return p->getPriority() > plat::PolicyPriority;
  }

  MuEnablerMapped::MuEnablerMapped(const char* name, const std::map<const char*, bool>& map, bool d)
    : MuEnabler(name), def(d) {
    // The given map orders its keys by address, not by text, so lookups by value need these String
    // copies.
    for (const auto& entry : map) mapping[plat::String(entry.first)] = entry.second;
  }

  bool MuEnablerMapped::knows(const char* text) const { return mapping.count(plat::String(text)) != 0; }

  // An unlisted value yields the default, which looks just like a listed one; callers that must
  // tell them apart ask knows.
  bool MuEnablerMapped::isEnabled(plat::ConfigParameter* p) {
    auto it = mapping.find(p->getValueStr());
    return it == mapping.end() ? def : it->second;
  }

  namespace {

    // Reloads a group member when another control wrote its parameter.
    class MuSyncCheckMultiEnabler : public MuEnabler {
    public:
      MuSyncCheckMultiEnabler(MuSyncCheckMulti::Sync* member, MuElement* listened)
        : MuEnabler(member->getName()), member(member), listened(listened) {}
      // These enablers are registered under a null control, so the answer reaches no control.
      bool isEnabled(plat::ConfigParameter*) override { return true; }
      void parameterChanged(plat::ConfigParameter* p, MuElement* changed) override {
        // With no control given, writes by the group's own box are skipped. Reloading then would
        // recompute the box while its other members are still to be stored, and could turn it to
        // the third state, in which they store nothing.
        bool follow = listened ? changed == listened : changed != member->control();
        if (follow) member->load(p);
      }
    private:
      MuSyncCheckMulti::Sync* member;
      MuElement* listened;
    };

  }

  MuSyncCheckMulti::Handle MuSyncCheckMulti::create(MuCheck* check) {
    return Handle(new MuSyncCheckMulti(check));
  }

  // The handle must be the one owning this object, since the member reports back through it. The
  // group keeps a plain pointer, so members and group don't hold each other alive in a circle.
  MuSyncCheckMulti::Sync* MuSyncCheckMulti::addCheck(const Handle& group, MuEnabler* enabler,
                                                     const char* onText, const char* offText,
                                                     bool checkSetsOn, bool uncheckSetsOff,
                                                     bool offForcesUnchecked, bool onForcesChecked) {
    Sync* member = new Sync(group, enabler, onText, offText, checkSetsOn, uncheckSetsOff,
                            offForcesUnchecked, onForcesChecked);
    members.push_back(member);
    return member;
  }

  // Passes ownership of the members to configSync. Call it once, after the last addCheck: a second
  // call would give each member two owners.
  void MuSyncCheckMulti::registerWith(MuConfigSync* configSync) {
    for (Sync* member : members) configSync->addSync(member);
  }

  void MuSyncCheckMulti::update() {
    // a: checking would switch some member on. b: unchecking would switch some member off. u: some
    // value is unrecognised. d and e: some member forces the box checked or unchecked.
    bool a = false, b = false, u = false, d = false, e = false;
    for (const Sync* m : members) {
      a = a || (!m->on && m->checkSetsOn);
      b = b || (m->on && m->uncheckSetsOff);
      u = u || m->unrecognised;
      d = d || (m->on && m->onForcesChecked);
      e = e || (!m->on && m->offForcesUnchecked);
    }
    // Forcing comes first, and checked beats unchecked. For two members with both set flags true,
    // both on gives a false, b true: checked. Both off gives a true, b false: unchecked. One of
    // each makes both true, hence the third state, as does a group where neither click would
    // change anything.
    if (d) check->setChecked(true);
    else if (e) check->setChecked(false);
    else if (u || a == b) check->setIndeterminate(true);
    else check->setChecked(b);
  }

  // Covers the members added so far, so it belongs after the addCheck calls.
  void MuSyncCheckMulti::followParameter(MuConfigSync* configSync, const char* name,
                                         MuElement* control) {
    for (Sync* member : members)
      if (sameName(member->getName(), name))
        configSync->addEnabler(nullptr, new MuSyncCheckMultiEnabler(member, control));
  }

  MuSyncCheckMulti::Sync::Sync(const Handle& group, MuEnabler* enabler, const char* on,
                               const char* off, bool checkSetsOn, bool uncheckSetsOff,
                               bool offForcesUnchecked, bool onForcesChecked)
    : MuSync(enabler->getName()), group(group), enabler(enabler), onText(on), offText(off),
      checkSetsOn(checkSetsOn), uncheckSetsOff(uncheckSetsOff),
      offForcesUnchecked(offForcesUnchecked), onForcesChecked(onForcesChecked) {}

  MuElement* MuSyncCheckMulti::Sync::control() { return group->check; }

  void MuSyncCheckMulti::Sync::compute(plat::ConfigParameter* p) {
    on = enabler->isEnabled(p);
    auto* mapped = dynamic_cast<MuEnablerMapped*>(enabler.get());
    // For a text the mapping doesn't know, on is just the default; the flag makes store write the
    // parameter whatever on says. Other kinds of enabler never set it.
    unrecognised = mapped && !mapped->knows(p->getValueStr());
  }

  void MuSyncCheckMulti::Sync::load(plat::ConfigParameter* p) {
    compute(p);
    // During a refresh this runs once per member, with later members still in their old state; the
    // last call settles the box.
    group->update();
  }

  void MuSyncCheckMulti::Sync::store(plat::ConfigParameter* p) {
    MuCheck* check = group->check;
    if (check->isIndeterminate()) return;
    const plat::String* text = nullptr;
    if (check->isChecked()) {
      // A member already on isn't rewritten. If "a" and "b" both count as on, checking the box
      // leaves a stored "b" as it is.
      if (unrecognised || (!on && checkSetsOn)) text = &onText;
    } else if (unrecognised || (on && uncheckSetsOff)) {
      text = &offText;
    }
    if (!text || text->isNull()) return;
    p->setParam(*text, priority);
    // Updates the cached state but not the box, which holds the user's choice and is still to be
    // read by the remaining members.
    compute(p);
  }

  // Takes ownership. Syncs of one control stay in the order they were added, and are loaded and
  // stored in that order.
  void MuConfigSync::addSync(MuSync* sync) {
    syncs.emplace(sync->control(), std::unique_ptr<MuSync>(sync));
  }

  void MuConfigSync::addEnabler(MuElement* control, MuEnabler* enabler) {
    enablers.emplace(control, std::unique_ptr<MuEnabler>(enabler));
  }

  void MuConfigSync::refresh(plat::Configuration* conf) {
    for (auto it = syncs.begin(); it != syncs.end();) {
      MuElement* control = it->first;
      bool locked = false;
      // The inner loop consumes the run of entries with the same control, so one parameter held by
      // policy locks the whole control.
      for (; it != syncs.end() && it->first == control; ++it) {
        it->second->loadFrom(conf);
        locked = it->second->isLockedIn(conf) || locked;
      }
      control->setLocked(locked);
    }
    // A separate pass with the opposite rule: one enabler saying no disables the control. Controls
    // without enablers aren't touched.
    for (auto it = enablers.begin(); it != enablers.end();) {
      MuElement* control = it->first;
      bool enabled = true;
      for (; it != enablers.end() && it->first == control; ++it)
        enabled = it->second->isEnabledIn(conf) && enabled;
      if (control) control->setEnabled(enabled);
    }
  }

  void MuConfigSync::storeAll(plat::Configuration* conf) {
    for (auto& entry : syncs) entry.second->storeTo(conf);
  }

  void MuConfigSync::controlChanged(plat::Configuration* conf, MuElement* control) {
    // Collected first and updated after the last store, so that a control depending on two of the
    // parameters is evaluated once, with both already written.
    std::set<MuElement*> dependants;
    auto range = syncs.equal_range(control);
    for (auto it = range.first; it != range.second; ++it) {
      it->second->storeTo(conf);
      for (auto& entry : enablers) {
        if (!sameName(entry.second->getName(), it->second->getName())) continue;
        if (entry.first) dependants.insert(entry.first);
        entry.second->parameterChangedIn(conf, control);
      }
    }
    for (MuElement* dependant : dependants) updateEnabled(conf, dependant);
  }

  // Asks all of the control's enablers, not just those whose parameter changed. The control must
  // not be null; controlChanged leaves null ones out.
  void MuConfigSync::updateEnabled(plat::Configuration* conf, MuElement* control) {
    bool enabled = true;
    auto range = enablers.equal_range(control);
    for (auto it = range.first; it != range.second; ++it)
      enabled = it->second->isEnabledIn(conf) && enabled;
    control->setEnabled(enabled);
  }

  void MuConfigSync::clear() {
    // Group enablers point at members, so they go first.
    enablers.clear();
    // Members hold the group handles, so a group goes here too unless a handle is kept elsewhere.
    syncs.clear();
  }

}
