/*
 * Looks up one account with the reentrant passwd calls, starting with a small buffer and enlarging
 * it on demand. The pointers in pw lead into buffer, so they hold only until the next lookup or
 * the end of the object.
 */
#include "lib1/os/UserInfo.h"

#include "lib1/plat/Exception.h"

#include <cerrno>
#include <cstring>

namespace {

  // Far above any real entry; stops a misbehaving database from growing
  // the buffer for ever.
  const int maxBuffer = 1 << 20;

}

namespace os {

  UserInfo::UserInfo() : found(false) {
    memset(&pw, 0, sizeof(pw));
  }

  void UserInfo::lookup(const char* name, uid_t uid) {
    found = false;
    memset(&pw, 0, sizeof(pw));
    int size = 1024;
    for (;;) {
      buffer = plat::MBuf<unsigned char>(size, true);
      struct passwd* result = nullptr;
      char* bytes = reinterpret_cast<char*>(buffer.data());
      int err = name ? getpwnam_r(name, &pw, bytes, size, &result)
                     : getpwuid_r(uid, &pw, bytes, size, &result);
      if (result) {
        found = true;
        return;
      }
      // Doubles from 1024 up to 1048576, eleven tries at most; if even that is too small, ERANGE
      // itself is thrown below.
      if (err == ERANGE && size < maxBuffer) {
        size *= 2;
        continue;
      }
      // No result and no error means that the account does not exist.
      if (err) throw plat::SystemException(name ? "getpwnam" : "getpwuid", err);
      if (name) throw plat::SystemExceptionFmt("getpwnam(%s): account not found", 0, name);
      throw plat::SystemExceptionFmt("getpwuid(%ld): account not found", 0, static_cast<long>(uid));
    }
  }

  plat::String UserInfo::nameOf(uid_t uid, const char* def) {
    try {
      UserInfo info;
      info.lookup(nullptr, uid);
      return plat::String(info.pw.pw_name);
    } catch (const plat::Exception&) {
      return plat::String(def);
    }
  }

}
