/*
 * Creates drop-down lists through a factory that must be installed first, and extends the
 * element's state dump with the selected id and the escaped text.
 */
#include "lib2/mui/MuChoice.h"

#include "lib1/plat/Exception.h"

namespace mui {

  MuChoiceFactory muChoiceFactory = nullptr;

  MuChoice* MuChoice::create(MuContainer* parent, const char* name, const char* label, int style) {
    PLAT_ASSERT(muChoiceFactory);
    return MuContainer::adopt(parent, muChoiceFactory(parent, name, label, style));
  }

  plat::DString MuChoice::dumpState() {
    plat::DString s = MuElement::dumpState();
    s.appendFormat("element Choice\nvalue %d\nvaluestr %s\n", getSelected(), escaped(getText()).get());
    return s;
  }

}
