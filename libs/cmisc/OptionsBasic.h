#ifndef LIBS_CMISC_OPTIONSBASIC_H
#define LIBS_CMISC_OPTIONSBASIC_H

#include "libs/cmisc/OptionsDisplayBase.h"

namespace mui { class MuChoice; }

namespace cmisc {

  // The whole dialog in basic mode: the shared display controls, one
  // scaling box, view-only and the menu key.
  class OptionsBasic : public OptionsDisplayBase {
  public:
    OptionsBasic(mui::MuConfigDialog* dialog, vwr::CConnOptions* options);

    void changed(mui::MuElement* element) override;
    void refresh() override;

    mui::MuCheck* getWindow() const { return window; }
    mui::MuCheck* getViewOnly() const { return viewOnly; }
    mui::MuChoice* getMenuKey() const { return menuKey; }

  private:
    mui::MuCheck* window;
    mui::MuCheck* viewOnly;
    mui::MuChoice* menuKey = nullptr;
  };

}

#endif
