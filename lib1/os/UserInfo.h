#ifndef LIB1_OS_USERINFO_H
#define LIB1_OS_USERINFO_H

#include "lib1/plat/MBuf.h"
#include "lib1/plat/String.h"

#include <pwd.h>
#include <sys/types.h>

namespace os {

  // One account of the user database. Its texts live in a buffer that is
  // wiped before release (it holds the password field).
  class UserInfo {
  public:
    UserInfo();

    // By name, or by id when name is null. Throws "getpwnam(%s): account
    // not found" / "getpwuid(%ld): account not found" (error 0) or the
    // system's error.
    void lookup(const char* name, uid_t uid);
    // The account name of uid, or def when it cannot be looked up.
    static plat::String nameOf(uid_t uid, const char* def);

    struct passwd pw;
    plat::MBuf<unsigned char> buffer;
    bool found;
  };

}

#endif
