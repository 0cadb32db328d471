#ifndef LIBS_CMISC_CFEATUREFILEOPTIONS_H
#define LIBS_CMISC_CFEATUREFILEOPTIONS_H

#include "lib1/plat/WipedStringList.h"
#include "libs/vwr/CFeature.h"

namespace cmisc {

  // "-config FILE", "/config FILE", or a word with '/' naming an existing
  // path: loads a connection file into the process-wide connection options.
  class CFeatureFileOptions : public vwr::CFeature {
  public:
    // settingsWords, when given, gets the words that set again what each
    // file set (they may hold secrets), for a process started later.
    explicit CFeatureFileOptions(vwr::CFeatureMgr* manager,
                                 plat::WipedStringList* settingsWords = nullptr);

    void registerParameters(vwr::CConnOptions& options) override;
    // On consuming, the cursor stands on the last word used.
    bool handleArg(const char* const*& cursor) override;
    void printOptionUsage(std::ostream& os, bool all) override;

    // Takes the words at the cursor when they are such settings words, and
    // leaves the cursor on the last one.
    static bool takeSettingsWords(const char* const*& cursor, vwr::CConnOptions& options);

  private:
    void load(const char* path);

    vwr::CConnOptions* options = nullptr;
    plat::WipedStringList* settingsWords;
  };

}

#endif
