#ifndef LIB1_OS_APPINFO_H
#define LIB1_OS_APPINFO_H

#include "lib1/plat/String.h"

namespace os {

  // Who the running program is. Set once at start-up, before anyone asks;
  // asking earlier is a fatal check.
  class AppInfo {
  public:
    // displayNameKey is a catalogue key kept as given (not copied).
    static void set(const char* app, const char* company, const char* pathComponent,
                    const char* displayNameKey, const char* displayName);
    static void setApp(const char* app);

    static const char* app();
    static const char* company();
    // The short name in directory and socket names ("zor").
    static const char* pathComponent();
    // The translated key, else the display name, else the application name.
    static const char* displayName();
    // displayName without the registered-trade-mark sign; valid until the
    // next call.
    static const char* plainDisplayName();
  };

  // Configuration locations the start-up computes once; null until set.
  extern plat::String systemConfigDir;
  extern plat::String userConfigDir;
  extern plat::String userPreferenceDir;
  extern plat::String userPreferenceFile;

}

#endif
