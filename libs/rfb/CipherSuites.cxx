/*
 * Answers questions about a cipher suite id by two routes. Names and algorithm texts come from a
 * table searched with findId, while bit counts, PSK use and level names are worked out from the
 * id's bytes and need no table entry. The last function serialises the version and suite
 * negotiation into one buffer, in the form CipherCore's setHandshake takes as its transcript.
 */
#include "libs/rfb/CipherSuites.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/MBuf.h"
#include "lib1/rdr/MemOutStream.h"
#include "libs/rfb/IdList.h"
#include "libs/rfb/IdTable.h"
#include "libs/rfb/Messages.h"
#include "libs/rfb/SecTypes.h"
#include "libs/rfb/SuiteParamList.h"

static plat::LogWriter vlog("CipherSuites");
// The comma operator runs initMessages during static initialisation and then yields true.
static const bool messagesRegistered = (rfb::initMessages(), true);

namespace {

  struct CipherSuite { int id; const char* name; const char* algorithms; };

  const CipherSuite suites[] = {
    {rfb::cipherSuiteSignOnly, "SignOnly", "RSA / NULL"},
    {rfb::cipherSuiteRA4_128, "RA4_128", "ECDHE-Curve25519-RSA / AES-GCM-128"},
    {rfb::cipherSuiteRA4_256, "RA4_256", "ECDHE-Curve25519-RSA / AES-GCM-256"},
    {rfb::cipherSuiteRA4ne_128, "RA4ne_128", "ECDHE-Curve25519-RSA / AES-GCM-128,NULL-HMAC-SHA1"},
    {rfb::cipherSuiteRA4PskOnly_128, "RA4-PSK-Only_128", "ECDHE-Curve25519-PSK / AES-GCM-128"},
    {rfb::cipherSuiteRA4Psk_128, "RA4-PSK_128", "ECDHE-Curve25519-PSK-RSA / AES-GCM-128"},
    {rfb::cipherSuiteRA4Psk_256, "RA4-PSK_256", "ECDHE-Curve25519-PSK-RSA / AES-GCM-256"},
  };

  // Shared by the name and the algorithm lookups.
  rfb::UnknownIdText unknownSuite("[unknown cipherSuite 0x%04x]");

  int protection(int id) { return id & 0xFF; }

}

namespace rfb {

  // The zero at the end is the only mark of the list's length, so a new suite goes before it. The
  // PSK-only suite has a table entry but is not in this list.
  const uint32_t cipherSuitePreference[] = {
    cipherSuiteRA4Psk_128, cipherSuiteRA4_128, cipherSuiteRA4Psk_256,
    cipherSuiteRA4_256, cipherSuiteSignOnly, cipherSuiteRA4ne_128, 0};

  const char* cipherSuiteName(int id) {
    const CipherSuite* s = findId(suites, id);
    return s ? s->name : unknownSuite(id);
  }

  const char* cipherSuiteAlgorithms(int id) {
    const CipherSuite* s = findId(suites, id);
    return s ? s->algorithms : unknownSuite(id);
  }

  // Differs from cipherSuiteEncryptionBits for low byte 4: 0x0204 gives 0 here and 128 there,
  // because its second level has no encryption.
  int cipherSuiteKeyBits(int id) {
    switch (protection(id)) {
    case 2: return 128;
    case 3: return 256;
    default: return 0;
    }
  }

  int cipherSuiteEncryptionBits(int id) {
    switch (protection(id)) {
    case 2: case 4: return 128;
    case 3: return 256;
    default: return 0;
    }
  }

  int cipherSuiteHashBits(int id) {
    return protection(id) == 3 ? 512 : 256;
  }

  // The range applies to the high byte: 0x0602 gives 6 and counts as PSK, 0x0202 gives 2 and does
  // not.
  bool cipherSuiteUsesPsk(int id) {
    int exchange = (id >> 8) & 0xFF;
    return exchange >= 4 && exchange <= 7;
  }

  const char* cipherSuiteEncryptionText(int id) {
    return LOC_TRANSLATE(encryptionTextKey(cipherSuiteKeyBits(id)));
  }

  const char* cipherSuiteLevelName(int id, int level) {
    switch (protection(id)) {
    case 1: return level == 1 ? "NULL" : "[invalid]";
    case 2: return level == 1 ? "AES-GCM-128" : "[invalid]";
    case 3: return level == 1 ? "AES-GCM-256" : "[invalid]";
    case 4:
      if (level == 1) return "AES-GCM-128";
      return level == 2 ? "NULL-HMAC-SHA1" : "[invalid]";
    default: return "[unknown]";
    }
  }

  void cipherSuiteTranscript(plat::MBuf<unsigned char>& out, int versionMajor,
                             int versionMinor, const IdList& offered, uint8_t flags,
                             const SuiteParamList& params, int serverMajor,
                             int serverMinor, int chosen) {
    // Field order and widths are part of the result: key derivation agrees only if both ends
    // produce identical bytes, so a change here has to be made on both.
    rdr::MemOutStream os;
    os.writeU32(static_cast<uint32_t>(versionMajor));
    os.writeU32(static_cast<uint32_t>(versionMinor));
    offered.write(os);
    os.writeU8(flags);
    params.write(os);
    os.writeU32(static_cast<uint32_t>(serverMajor));
    os.writeU32(static_cast<uint32_t>(serverMinor));
    os.writeU16(static_cast<uint16_t>(chosen));
    out.setWipe(true);
    os.takeBuffer(out);
  }

}
