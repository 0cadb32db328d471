#ifndef LIBS_CMISC_CMODULENOMATCHINGSECTYPES_H
#define LIBS_CMISC_CMODULENOMATCHINGSECTYPES_H

#include "libs/vwr/CModule.h"

namespace cmisc {

  // Explains a server that shares no security type or cipher suite with
  // the viewer in words the user can act on.
  class CModuleNoMatchingSecTypes : public vwr::CModule {
  public:
    using vwr::CModule::CModule;
    bool translateError(const plat::Exception& e, rfb::ConnClose& out) override;
  };

}

#endif
