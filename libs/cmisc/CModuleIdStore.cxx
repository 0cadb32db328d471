/*
 * Gives a session its file-based identity store, with the Identities path expanded once in the
 * constructor.
 */
#include "libs/cmisc/CModuleIdStore.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/ExpandedValue.h"
#include "lib2/qnutil/FileIdStore.h"
#include "libs/cmisc/Messages.h"

namespace cmisc {

  namespace {
    // Declared before the parameter, so it is constructed first within this file.
    MessageCatalogue messages;
    plat::StringParameter identities("Identities", plat::TextKey("cmisc_param_identitiesfile"),
                                     "$HOME/.zor/identities");
  }

  CModuleIdStore::CModuleIdStore(vwr::CSession* session)
    : vwr::CModule(session),
      store(new qnutil::FileIdStore(plat::expandedValue(identities).str())) {}

}
