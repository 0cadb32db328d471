#ifndef LIBS_CMISC_CMODULEIDSTORE_H
#define LIBS_CMISC_CMODULEIDSTORE_H

#include "lib2/qnutil/IdStore.h"
#include "libs/vwr/CModule.h"

#include <memory>

namespace cmisc {

  // Owns a session's identity store, a file store on the path Identities
  // named when the session was made.
  class CModuleIdStore : public vwr::CModule {
  public:
    // Throws when Identities names an environment variable that is not set.
    explicit CModuleIdStore(vwr::CSession* session);

    std::unique_ptr<qnutil::IdStore> store;
  };

}

#endif
