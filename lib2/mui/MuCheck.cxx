/*
 * Holds the toolkit-independent part of check boxes and radio buttons. A radio starts a group or
 * shares another's; the group observes its members and, when one changes, sets the ticks of them
 * all.
 */
#include "lib2/mui/MuCheck.h"

#include "lib1/plat/Exception.h"

#include <algorithm>

namespace mui {

  MuCheckFactory muCheckFactory = nullptr;

  void MuCheck::Group::changed(MuElement* element) {
    for (MuCheck* m : list) m->setChecked(m == element);
  }

  void MuCheck::Group::addMember(MuCheck* check, bool add) {
    check->addObserver(this, add);
    if (add) {
      list.push_back(check);
      return;
    }
    list.erase(std::remove(list.begin(), list.end(), check), list.end());
    // The group may be gone when this returns, so a caller must not use it after removing a
    // member.
    if (list.empty()) delete this;
  }

  MuCheck::MuCheck(MuContainer* parent, const char* name, const char* label, int type_,
                   MuElement* groupWith)
    : MuElement(parent, name, label), type(type_) {
    if (type != Radio) return;
    if (!groupWith) {
      group = new Group;
    } else if (MuCheck* other = dynamic_cast<MuCheck*>(groupWith)) {
      // A groupWith that is an ordinary check box, or no MuCheck at all, leaves the radio without
      // a group.
      group = other->group;
    }
    if (group) group->addMember(this, true);
  }

  MuCheck::~MuCheck() {
    if (group) group->addMember(this, false);
  }

  MuCheck* MuCheck::create(MuContainer* parent, const char* name, const char* label, int type,
                           MuElement* groupWith) {
    PLAT_ASSERT(muCheckFactory);
    return MuContainer::adopt(parent, muCheckFactory(parent, name, label, type, groupWith));
  }

  plat::DString MuCheck::dumpState() {
    plat::DString s = MuElement::dumpState();
    s.appendFormat("element Check\ntype %s\nvalue %d\nindeterminate %d\n",
                   type == Radio ? "Radio" : "Normal", isChecked() ? 1 : 0, isIndeterminate() ? 1 : 0);
    return s;
  }

}
