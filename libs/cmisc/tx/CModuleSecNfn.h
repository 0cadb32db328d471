#ifndef LIBS_CMISC_TX_CMODULESECNFN_H
#define LIBS_CMISC_TX_CMODULESECNFN_H

#include "lib1/plat/String.h"
#include "libs/vwr/CModule.h"

#include <memory>

namespace cmisc {

  class SecurityNotification;

  // Shows once per session, when its first connection is ready, whether
  // that connection is encrypted.
  class CModuleSecNfn : public vwr::CModule {
  public:
    explicit CModuleSecNfn(vwr::CSession* session);
    ~CModuleSecNfn() override;

    void initDone() override;
    void layoutChanged() override;

    // The texture and text for a key size; 0 bits is unencrypted.
    static const char* texture(int keyBits);
    static plat::String text(int keyBits);

    std::unique_ptr<SecurityNotification> banner;
  };

}

#endif
