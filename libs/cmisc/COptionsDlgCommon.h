#ifndef LIBS_CMISC_COPTIONSDLGCOMMON_H
#define LIBS_CMISC_COPTIONSDLGCOMMON_H

#include "lib2/rfb/Rect.h"

#include <vector>

namespace mui { class MuConfigDialog; }
namespace vwr { class CConnOptions; }

namespace cmisc {

  // What a feature implements to add pages to the advanced options dialog.
  class COptionsDlgSectionAdder {
  public:
    virtual ~COptionsDlgSectionAdder() {}
    virtual void addSections(mui::MuConfigDialog* dialog, vwr::CConnOptions* options,
                             bool connected) = 0;
  };

  // add: appended unless present; otherwise every occurrence goes.
  void registerSectionAdder(COptionsDlgSectionAdder* adder, bool add);
  const std::vector<COptionsDlgSectionAdder*>& sectionAdders();

  // The basic page, or the advanced pages in their order; desktopSize null
  // without a session.
  void addCommonSections(mui::MuConfigDialog* dialog, vwr::CConnOptions* options, bool advanced,
                         bool connected, bool withTroubleshooting, const rfb::Point* desktopSize);

}

#endif
