/*
 * Loads connection files named on the command line into the options passed to registerParameters,
 * which has to run first: until then handleArg turns every word down. If the constructor got a
 * settingsWords list, load also appends two words to it, the mark and the file's settings as one
 * text. takeSettingsWords reads such a pair back into the options it is given.
 */
#include "libs/cmisc/CFeatureFileOptions.h"

#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/File.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"
#include "lib1/rdr/MemInStream.h"
#include "libs/cmisc/FileOptions.h"
#include "libs/cmisc/Messages.h"

#include <cstring>
#include <strings.h>

namespace {

  plat::LogWriter vlog("CFeatureFileOptions");
  cmisc::MessageCatalogue catalogue;

  // Followed by a file's Name/Value lines as one word; only handed-on
  // words are read for it, never the command line.
  const char* const settingsMark = "-configsettings";

}

namespace cmisc {

  CFeatureFileOptions::CFeatureFileOptions(vwr::CFeatureMgr* manager,
                                           plat::WipedStringList* settingsWords)
    : vwr::CFeature("FileOptions", manager), settingsWords(settingsWords) {}

  void CFeatureFileOptions::registerParameters(vwr::CConnOptions& o) { options = &o; }

  bool CFeatureFileOptions::handleArg(const char* const*& cursor) {
    const char* word = *cursor;
    if (!word || !options) return false;
    if ((strcasecmp(word, "-config") == 0 || strcasecmp(word, "/config") == 0) && cursor[1]) {
      cursor++;
      load(*cursor);
      return true;
    }
    // A "/config" with no word after it also gets here, and is loaded only if a path of that name
    // exists. A file name without a slash is left alone.
    if (strchr(word, '/') && plat::pathExists(word)) {
      load(word);
      return true;
    }
    return false;
  }

  void CFeatureFileOptions::load(const char* path) {
    plat::DString settings;
    // Set before the load fills the text, since the settings may hold secrets.
    settings.setWipe(true);
    loadOptionsFile(path, *options, settingsWords ? &settings : nullptr);
    if (!settingsWords) return;
    settingsWords->emplace_back(settingsMark);
    settingsWords->emplace_back(settings.str());
  }

  bool CFeatureFileOptions::takeSettingsWords(const char* const*& cursor,
                                              vwr::CConnOptions& options) {
    // The match is exact in case, unlike that of "-config". A mark with nothing after it is
    // refused and the cursor stays put.
    if (strcmp(cursor[0], settingsMark) != 0 || !cursor[1]) return false;
    cursor++;
    rdr::MemInStream is(*cursor, strlen(*cursor));
    readOptions(is, options);
    return true;
  }

  void CFeatureFileOptions::printOptionUsage(std::ostream& os, bool) {
    if (!isEnabled()) return;
    plat::DString line(plat::DString::Fmt(), "  -config FILE     %s",
                       PLAT_TEXT("cmisc_fileoptions_usage"));
    // 19 is the number of characters in front of the usage text.
    line.wrap(79, 19);
    os << line.str() << "\n";
  }

}
