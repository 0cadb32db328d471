#ifndef LIBS_CMISC_CFEATUREFILEOPTIONS_H
#define LIBS_CMISC_CFEATUREFILEOPTIONS_H

#include "libs/vwr/CFeature.h"

namespace cmisc {

  // "-config FILE", "/config FILE", or a word with '/' naming an existing
  // path: loads a connection file into the process-wide connection options.
  class CFeatureFileOptions : public vwr::CFeature {
  public:
    explicit CFeatureFileOptions(vwr::CFeatureMgr* manager);

    void registerParameters(vwr::CConnOptions& options) override;
    // On consuming, the cursor stands on the last word used.
    bool handleArg(const char* const*& cursor) override;
    void printOptionUsage(std::ostream& os, bool all) override;

  private:
    vwr::CConnOptions* options = nullptr;
  };

}

#endif
