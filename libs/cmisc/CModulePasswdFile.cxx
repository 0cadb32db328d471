#include "libs/cmisc/CModulePasswdFile.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/MBuf.h"
#include "lib1/rdr/Exception.h"
#include "lib1/rdr/FileInStream.h"
#include "libs/vwr/CSession.h"

#include <algorithm>
#include <cstring>

namespace cmisc {

  namespace {
    const size_t maxPassword = 256;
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

  // The bytes pass only through buffers wiped on release and replace the
  // stored password only after a good read; they are secret and never
  // logged.
  void CModulePasswdFile::readFile() {
    const char* path = option->getValueText();
    if (!path || !*path) return;
    try {
      rdr::FileInStream file(path);
      file.setSecret();
      plat::MBuf<unsigned char> scratch(maxPassword, true);
      size_t n = 0;
      try {
        while (n < maxPassword) {
          file.check(true, 1);
          size_t piece = std::min(file.avail(), maxPassword - n);
          memcpy(scratch.data() + n, file.readBytes(nullptr, piece), piece);
          n += piece;
        }
      } catch (rdr::EndOfStream&) {
      }
      plat::MBuf<unsigned char>& stored = session->options.password;
      stored.setWipe(true);
      stored.assign(scratch.data(), static_cast<int>(n));
    } catch (plat::Exception&) {
      // A missing or unreadable file leaves the prompt to ask as usual.
    }
  }

}
