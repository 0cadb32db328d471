/*
 * Implements what containers share on top of childAt and childCount: a lock state gathered from
 * the children, a new layout on resizing and lookup by dotted path. The single-child container
 * owns its child, so replacing or removing it deletes it.
 */
#include "lib2/mui/MuContainer.h"

#include "lib1/plat/Exception.h"
#include "lib2/mui/Mui.h"

#include <cstring>

namespace mui {

  bool MuContainer::isLocked() {
    if (MuElement::isLocked()) return true;
    for (int i = 0; i < childCount(); i++)
      if (childAt(i)->isLocked()) return true;
    return false;
  }

  void MuContainer::setSize(MuSize size) {
    MuElement::setSize(size);
    layoutChildren();
  }

  MuElement* MuContainer::findChild(const char* path) {
    if (!path) return this;
    const char* dot = strchr(path, '.');
    // For "box.ok" the dot is at 3: "box" is matched here and "ok" is passed to that child. The
    // first child that matches decides; later ones of the same name aren't tried.
    plat::String first = plat::strDup(path, dot ? static_cast<int>(dot - path) : -1);
    for (int i = 0; i < childCount(); i++) {
      MuElement* c = childAt(i);
      const char* n = c->getName();
      if ((!n && !first) || (n && first && strcmp(n, first) == 0))
        return c->findChild(dot ? dot + 1 : nullptr);
    }
    return nullptr;
  }

  void MuContainer::destroyChild(MuElement* element) {
    PLAT_ASSERT(element);
    removeChild(element);
  }

  MuContainerSingle::MuContainerSingle(MuElement* parent, const char* name)
    : MuContainer(parent, name) {
    int m = Mui::metrics().frameMargin;
    margin = MuSize(m, m);
  }

  // Deletes the child while this object is still a complete MuContainerSingle, before the base
  // destructors run.
  MuContainerSingle::~MuContainerSingle() { child.reset(); }

  MuElement* MuContainerSingle::childAt(int index) {
    return (index == 0 || index == -1) ? child.get() : nullptr;
  }

  void MuContainerSingle::addChild(MuElement* element) {
    // Resetting to the pointer already held would delete the child and keep it dangling.
    if (element != child.get()) child.reset(element);
  }

  void MuContainerSingle::removeChild(MuElement* element) {
    PLAT_ASSERT(element == child.get());
    child.reset();
  }

  plat::DString MuContainerSingle::dumpMargin(const char* element, const char* typeLine) {
    plat::DString s = MuElement::dumpState();
    s.appendFormat("element %s\n%s\nmargin %d,%d\n", element, typeLine, margin.width, margin.height);
    return s;
  }

}
