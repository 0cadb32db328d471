#ifndef LIBS_RFB_CIPHERSUITES_H
#define LIBS_RFB_CIPHERSUITES_H

#include <cstdint>

namespace plat { template <typename T> class MBuf; }

namespace rfb {

  class IdList;
  class SuiteParamList;

  // A suite id's high byte names the key exchange and authentication, its
  // low byte the record protection.
  enum CipherSuiteId {
    cipherSuiteSignOnly = 0x0101,
    cipherSuiteRA4_128 = 0x0202,
    cipherSuiteRA4_256 = 0x0303,
    cipherSuiteRA4ne_128 = 0x0204,
    cipherSuiteRA4PskOnly_128 = 0x0402,
    cipherSuiteRA4Psk_128 = 0x0602,
    cipherSuiteRA4Psk_256 = 0x0703
  };

  // The suites in the order the viewer prefers them, ending with 0.
  extern const uint32_t cipherSuitePreference[];

  // Table texts; an id outside the table gives "[unknown cipherSuite
  // 0x%04x]" in one buffer shared by both, overwritten by the next unknown
  // lookup.
  const char* cipherSuiteName(int id);
  const char* cipherSuiteAlgorithms(int id);

  // Rules on the id, so they hold for ids outside the table too.
  int cipherSuiteKeyBits(int id);
  int cipherSuiteEncryptionBits(int id);
  int cipherSuiteHashBits(int id);
  bool cipherSuiteUsesPsk(int id);
  // The translated text chosen by the key bits.
  const char* cipherSuiteEncryptionText(int id);
  // The record protection at a level, for the key-schedule logs.
  const char* cipherSuiteLevelName(int id, int level);

  // The negotiation transcript that the key schedule authenticates, into a
  // buffer that is wiped when released.
  void cipherSuiteTranscript(plat::MBuf<unsigned char>& out, int versionMajor,
                             int versionMinor, const IdList& offered, uint8_t flags,
                             const SuiteParamList& params, int serverMajor,
                             int serverMinor, int chosen);

}

#endif
