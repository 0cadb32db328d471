#ifndef LIBS_CMISC_CMODULEINPUTFILTER_H
#define LIBS_CMISC_CMODULEINPUTFILTER_H

#include "libs/vwr/CModule.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  // A module whose filter F sits in the session's input chain for as long
  // as the module lives; F has a timer that must not fire after that.
  template <class F> class CModuleInputFilter : public vwr::CModule {
  public:
    explicit CModuleInputFilter(vwr::CSession* session) : vwr::CModule(session) {
      session->appendInputFilter(&filter);
    }
    ~CModuleInputFilter() override {
      filter.timer.stop();
      session->removeInputFilter(&filter);
    }

    F filter;
  };

}

#endif
