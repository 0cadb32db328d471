#include "libs/cmisc/CModulePasswdFile.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/FilePtr.h"
#include "lib1/plat/MBuf.h"
#include "libs/vwr/CSession.h"

#include <cstdio>

namespace cmisc {

  namespace {
    const int maxPassword = 256;
  }

  CModulePasswdFile::CModulePasswdFile(vwr::CSession* session)
    : vwr::CModule(session), option(session->options.getStringParameter("PasswordFile")) {
    readFile();
    option->addCallback(this);
  }

  CModulePasswdFile::~CModulePasswdFile() { option->removeCallback(this); }

  void CModulePasswdFile::parameterChanged(plat::ConfigParameter*, int) {
    if (*option->getValueText()) readFile();
  }

  // The bytes go through a wiping scratch buffer and replace the stored
  // password only after a good read; they are secret and never logged.
  void CModulePasswdFile::readFile() {
    const char* path = option->getValueText();
    if (!path || !*path) return;
    try {
      plat::FilePtr file(path, plat::FilePtr::Read, true);
      plat::MBuf<unsigned char> scratch(maxPassword, true);
      size_t n = fread(scratch.data(), 1, maxPassword, file);
      if (ferror(file)) return;
      plat::MBuf<unsigned char>& stored = session->options.password;
      stored.setWipe(true);
      stored.assign(scratch.data(), static_cast<int>(n));
    } catch (plat::Exception&) {
      // A missing or unreadable file leaves the prompt to ask as usual.
    }
  }

}
