/*
 * Looks up each description by id_; a type counts as encrypted when its encryption bits are not
 * zero.
 */
#include "libs/rfb/CSecType.h"

#include "libs/rfb/SecTypes.h"

namespace rfb {

  bool CSecType::isEncrypted() { return secTypeEncryptionBits(id_) != 0; }

  int CSecType::keyBits() { return secTypeEncryptionBits(id_); }

  const char* CSecType::name() { return secTypeName(id_); }

  const char* CSecType::encryptionText() { return secTypeEncryptionText(id_); }

}
