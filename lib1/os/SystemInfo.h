#ifndef LIB1_OS_SYSTEMINFO_H
#define LIB1_OS_SYSTEMINFO_H

#include "lib1/plat/String.h"

#include <cstddef>

// Small services of the operating system: names of the machine and of the
// system for headers and dialogs, the environment, kernel randomness,
// opening web links and tracing bytes.
namespace os {

  // The host name up to its first '.'; empty when it cannot be had.
  plat::String getHostName();
  // PRETTY_HOSTNAME from the machine-info file, else getHostName.
  plat::String getPrettyHostName(const char* machineInfo = "/etc/machine-info");

  void setEnv(const char* name, const char* value);
  void unsetEnv(const char* name);
  void clearEnv();

  // Throws "Random initialisation failed: %s".
  void getRandomBytes(void* buffer, int count);
  // The device fallback: first, else second when first does not exist.
  void readRandomDevice(void* buffer, int count, const char* first, const char* second);

  // "<name> <version>", or null when the release files say nothing.
  plat::String getDistribution();
  // The last values of both keys of a shell-style file, joined by a blank.
  bool readReleaseFile(plat::String& out, const char* path, const char* nameKey,
                       const char* versionKey);
  // The distribution words of a release file's first line.
  bool readReleaseText(plat::String& out, const char* path, const char* prefix);

  enum { ArchitectureSize = 32 };
  // The machine as distributions name it ("amd64"), or the uname error.
  void getArchitecture(char* buffer);
  // The machine name of uname as distributions name it.
  const char* architectureName(const char* machine);
  // "Linux 5.4.0", or the uname error.
  plat::String getOsVersion();

  // Never as root: a browser would run with every right.
  bool canOpenUrl();
  bool openUrl(const char* url);
  extern const char* const* const urlOpeners[];
  extern const int urlOpenerCount;

  // Sixteen bytes a line as hex and text on standard error.
  void hexDump(const char* title, const char* prefix, const void* data, size_t length);

}

#endif
