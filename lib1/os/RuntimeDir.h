#ifndef LIB1_OS_RUNTIMEDIR_H
#define LIB1_OS_RUNTIMEDIR_H

#include "lib1/plat/DString.h"
#include "lib1/plat/String.h"

#include <sys/types.h>

// The per-user runtime directory that holds the program's local sockets
// ("/tmp/.zor-1000/zorviewer.CtrlComms.4711") and the names inside it.
namespace os {

  // "/tmp", or the folder a test put in its place.
  const char* runtimeBaseDir();
  void setRuntimeBaseDir(const char* dir);

  // "<base>/.<path component>-<uid>/<app>.<name>[.<pid>[.<n>]]". uid null
  // is the effective user, app null the application, pid -1 this process;
  // pid 0 with n <= 0 leaves both out, and n < 0 leaves n out.
  void runtimeSocketPath(plat::DString& out, const char* name, const char* uid,
                         const char* app, long long pid, int n);

  // A user id as text with a C number prefix (0x, 0), or the effective
  // user for null. Throws plat::BadInt for anything else.
  uid_t parseUid(const char* text);

  // The effective user's runtime directory, made 0700 when missing. It is
  // used only when it is a real directory (not a link) owned by the
  // effective user with no group or other permissions; otherwise throws,
  // since anyone who can write there could plant or take over sockets.
  // Sweeps the application's dead sockets from it.
  plat::String makeRuntimeDir();

  // Removes sockets of the effective user's runtime directory that nobody
  // serves any more, matching app (null: any) and name (null: any). Never
  // fails; other users' directories, anything but sockets, sockets owned
  // by another user, sockets of another type that are bound and sockets
  // whose name carries the id of a running process stay.
  void sweepRuntimeDir(const char* name, const char* app);

}

#endif
