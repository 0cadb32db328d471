/*
 * Maps security type numbers to names, key sizes and encryption texts, and group names to lists of
 * ids. Names come from a table, while key and encryption bits are worked out from the number
 * alone. The encryption text goes from those bits to a catalogue key and then through translation,
 * which is why the library's texts are registered during static initialisation.
 */
#include "libs/rfb/SecTypes.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/LogWriter.h"
#include "libs/rfb/IdTable.h"
#include "libs/rfb/Messages.h"

#include <strings.h>

static plat::LogWriter vlog("SecTypes");
static const bool messagesRegistered = (rfb::initMessages(), true);

namespace {

  struct SecType { int id; const char* name; };

  // Table order is the order of name lookups.
  const SecType secTypes[] = {
    {rfb::secTypeNone, "None"},           {rfb::secTypeZorAuth, "ZorAuth"},
    {rfb::secTypeRA2_128, "RA2_128"},     {rfb::secTypeRA2r_128, "RA2r_128"},
    {rfb::secTypeRA2ne_128, "RA2ne_128"}, {rfb::secTypeRA2_256, "RA2_256"},
    {rfb::secTypeRA2r_256, "RA2r_256"},   {rfb::secTypeRA2ne_256, "RA2ne_256"},
    {rfb::secTypeSSO_128, "SSO_128"},     {rfb::secTypeSSOr_128, "SSOr_128"},
    {rfb::secTypeSSOne_128, "SSOne_128"}, {rfb::secTypeSSO_256, "SSO_256"},
    {rfb::secTypeSSOr_256, "SSOr_256"},   {rfb::secTypeSSOne_256, "SSOne_256"},
    {rfb::secTypeSSPI, "SSPI"},           {rfb::secTypeSSPIne, "SSPIne"},
    {rfb::secTypeTicket, "Ticket"},       {rfb::secTypeTicketne, "Ticketne"},
    {rfb::secTypeS3, "S3"},               {rfb::secTypeS3ne, "S3ne"},
    {rfb::secTypeKvmMgmt, "KvmMgmt"},     {rfb::secTypeArd, "Ard"},
  };

  // The closing 0 is no type's id, so a list can be walked without a count. The RA2 and SSO lists
  // also hold their "r" variants, placed first: 13 and 133 come before 5 and 129.
  const uint32_t ra2[] = {13, 133, 5, 129, 0};
  const uint32_t ra2r[] = {13, 133, 0};
  const uint32_t ra2ne[] = {6, 130, 0};
  const uint32_t sso[] = {14, 134, 11, 131, 0};
  const uint32_t ssor[] = {14, 134, 0};
  const uint32_t ssone[] = {12, 132, 0};

  struct Group { const char* name; const uint32_t* ids; };

  const Group groups[] = {
    {"RA2", ra2}, {"RA2r", ra2r}, {"RA2ne", ra2ne},
    {"SSO", sso}, {"SSOr", ssor}, {"SSOne", ssone},
  };

  rfb::UnknownIdText unknownSecType("[unknown secType %d]");

}

namespace rfb {

  const char* secTypeName(int id) {
    const SecType* t = findId(secTypes, id);
    return t ? t->name : unknownSecType(id);
  }

  const uint32_t* secTypeGroup(const char* name) {
    if (!name) return nullptr;
    for (const Group& g : groups)
      if (strcasecmp(g.name, name) == 0) return g.ids;
    return nullptr;
  }

  int secTypeKeyBits(int id) {
    // The range goes by number, so 7 to 10, the SSPI and Ticket types, count as 128 too.
    if (id >= 3 && id <= 14) return 128;
    if (id >= 129 && id <= 134) return 256;
    return 0;
  }

  // For example, 5 is odd and gives 128, 6 is even and gives 0, and 14 is even but exempt and
  // gives 128. Type 1 is odd yet gives 0, as it lies outside both key ranges.
  int secTypeEncryptionBits(int id) {
    // The "ne" types authenticate with a key of that size but do not
    // encrypt; they are the even numbers other than 14 and 134.
    if (id % 2 != 0 || id == 14 || id == 134) return secTypeKeyBits(id);
    return 0;
  }

  const char* secTypeEncryptionText(int id) {
    return LOC_TRANSLATE(encryptionTextKey(secTypeEncryptionBits(id)));
  }

  const char* encryptionTextKey(int bits) {
    if (bits == 256) return "rfb_security_256_AES";
    if (bits == 128) return "rfb_security_128_AES";
    return "rfb_security_no_encryption";
  }

}
