#ifndef LIBS_RFB_SECTYPES_H
#define LIBS_RFB_SECTYPES_H

#include <cstdint>

namespace rfb {

  enum SecTypeId {
    secTypeNone = 1, secTypeZorAuth = 2, secTypeS3 = 3, secTypeS3ne = 4,
    secTypeRA2_128 = 5, secTypeRA2ne_128 = 6, secTypeSSPI = 7, secTypeSSPIne = 8,
    secTypeTicket = 9, secTypeTicketne = 10, secTypeSSO_128 = 11, secTypeSSOne_128 = 12,
    secTypeRA2r_128 = 13, secTypeSSOr_128 = 14, secTypeKvmMgmt = 15, secTypeArd = 30,
    secTypeRA2_256 = 129, secTypeRA2ne_256 = 130, secTypeSSO_256 = 131,
    secTypeSSOne_256 = 132, secTypeRA2r_256 = 133, secTypeSSOr_256 = 134
  };

  // The table name, or "[unknown secType %d]" in a buffer that the next
  // unknown lookup overwrites.
  const char* secTypeName(int id);
  // The zero-terminated ids of a named group ("RA2", "SSOne", ...), matched
  // ignoring case; null when there is no such group.
  const uint32_t* secTypeGroup(const char* name);
  // Rules on the number, so they hold for numbers outside the table too.
  int secTypeKeyBits(int id);
  int secTypeEncryptionBits(int id);
  // The translated description of the encryption a type gives.
  const char* secTypeEncryptionText(int id);

  // The catalogue key describing encryption of that many bits.
  const char* encryptionTextKey(int bits);

}

#endif
