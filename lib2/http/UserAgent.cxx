/*
 * Builds the User-Agent text from the program's name and version, the system and the preferred
 * language, leaving out the version or distribution when it is null.
 */
#include "lib2/http/UserAgent.h"

#include "lib1/loc/Localize.h"
#include "lib1/os/AppInfo.h"
#include "lib1/os/SystemInfo.h"
#include "lib1/plat/DString.h"

#include <cstring>

plat::String appVersionText;

namespace http {

  plat::String userAgent() {
    plat::DString out;
    out.append(os::AppInfo::app());
    if (!appVersionText.isNull()) {
      const char* version = appVersionText.get();
      out.append("/");
      // Cuts at the first space or 'd', so "1.2 beta" and "1.2dev" both give "1.2".
      out.append(version, static_cast<int>(strcspn(version, " d")));
    }
    out.append(" (");
    plat::String distribution = os::getDistribution();
    if (!distribution.isNull()) out.appendFormat("%s; ", distribution.get());
    char arch[os::ArchitectureSize];
    os::getArchitecture(arch);
    out.appendFormat("%s; %s", os::getOsVersion().get(), arch);
    plat::String languages = loc::localeListText();
    const char* list = languages.isNull() ? "" : languages.get();
    out.append("; ");
    // Takes the first of the colon-separated locales: "de_DE:en" gives "de_DE".
    out.append(list, static_cast<int>(strcspn(list, ":")));
    out.append(")");
    return out.release();
  }

}
