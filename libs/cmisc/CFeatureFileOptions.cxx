#include "libs/cmisc/CFeatureFileOptions.h"

#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/File.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"
#include "libs/cmisc/FileOptions.h"
#include "libs/cmisc/Messages.h"

#include <cstring>
#include <strings.h>

namespace {

  plat::LogWriter vlog("CFeatureFileOptions");
  cmisc::MessageCatalogue catalogue;

}

namespace cmisc {

  CFeatureFileOptions::CFeatureFileOptions(vwr::CFeatureMgr* manager)
    : vwr::CFeature("FileOptions", manager) {}

  void CFeatureFileOptions::registerParameters(vwr::CConnOptions& o) { options = &o; }

  bool CFeatureFileOptions::handleArg(const char* const*& cursor) {
    const char* word = *cursor;
    if (!word || !options) return false;
    if ((strcasecmp(word, "-config") == 0 || strcasecmp(word, "/config") == 0) && cursor[1]) {
      cursor++;
      loadOptionsFile(*cursor, *options);
      return true;
    }
    if (strchr(word, '/') && plat::pathExists(word)) {
      loadOptionsFile(word, *options);
      return true;
    }
    return false;
  }

  void CFeatureFileOptions::printOptionUsage(std::ostream& os, bool) {
    if (!isEnabled()) return;
    plat::DString line(plat::DString::Fmt(), "  -config FILE     %s",
                       PLAT_TEXT("cmisc_fileoptions_usage"));
    line.wrap(79, 19);
    os << line.str() << "\n";
  }

}
