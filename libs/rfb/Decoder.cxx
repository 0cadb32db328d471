/*
 * Maps encoding numbers to factories that build decoders, and derives from the same map the order
 * in which encodings are listed. Registration has to come first: with an empty map createDecoder
 * returns null and orderedEncodings appends at most CopyRect. The caller's DecoderBuffer is handed
 * to each decoder built, and grow enlarges it on demand.
 */
#include "libs/rfb/Decoder.h"

#include "lib1/plat/Exception.h"
#include "libs/rfb/Encodings.h"
#include "libs/rfb/HextileDecoder.h"
#include "libs/rfb/JpegDecoder.h"
#include "libs/rfb/JrleDecoder.h"
#include "libs/rfb/RREDecoder.h"
#include "libs/rfb/RawDecoder.h"
#include "libs/rfb/TRLEDecoder.h"
#include "libs/rfb/ZRLEDecoder.h"
#include "libs/rfb/ZlibDecoder.h"

#include <climits>
#include <map>

namespace {

  // Written by registerBuiltinDecoders, read while connections run, all on
  // the connection thread.
  std::map<int, rfb::DecoderFactory>& registry() {
    static std::map<int, rfb::DecoderFactory> factories;
    return factories;
  }

  template <class T> std::unique_ptr<rfb::Decoder> make(rfb::DecoderBuffer* buffer) {
    return std::unique_ptr<rfb::Decoder>(new T(buffer));
  }

}

namespace rfb {

  uint8_t* DecoderBuffer::grow(size_t n) {
    if (size() < n) {
      // The array's length is an int, so a larger size must be refused before the cast.
      if (n > INT_MAX) throw plat::Exception("DecoderBuffer: size too large");
      buffer = plat::MBuf<unsigned char>(static_cast<int>(n));
    }
    return buffer.data();
  }

  // Registering a number again replaces its earlier factory.
  void registerDecoder(int encoding, DecoderFactory factory) { registry()[encoding] = factory; }

  std::unique_ptr<Decoder> createDecoder(int encoding, DecoderBuffer* buffer) {
    auto i = registry().find(encoding);
    if (i == registry().end()) return nullptr;
    return i->second(buffer);
  }

  void registerBuiltinDecoders() {
    registerDecoder(encodingRaw, make<RawDecoder>);
    registerDecoder(encodingRRE, make<RREDecoder>);
    registerDecoder(encodingHextile, make<HextileDecoder>);
    registerDecoder(encodingZRLE, make<ZRLEDecoder>);
    registerDecoder(encodingTRLE, make<TRLEDecoder>);
    registerDecoder(encodingJPEG, make<JpegDecoder>);
    registerDecoder(encodingZlib, make<ZlibDecoder>);
    registerDecoder(encodingJRLE, make<JrleDecoder>);
  }

  void orderedEncodings(int preferred, bool includeCopyRect, std::vector<int>& list) {
    const std::map<int, DecoderFactory>& r = registry();
    bool preferredListed = r.count(preferred) != 0;
    if (preferredListed) list.push_back(preferred);
    // Appended even without a factory; the test keeps it from appearing twice when it is also the
    // registered preferred encoding.
    if (includeCopyRect && !(preferredListed && preferred == encodingCopyRect))
      list.push_back(encodingCopyRect);
    // With the built-in decoders, ZRLE preferred and CopyRect included, the list is 16, 1, then 22
    // from this loop, then 21, 15, 6, 5, 2, 0 from the next.
    for (auto i = r.rbegin(); i != r.rend(); ++i)
      if (i->first != preferred && sameEncodingFamily(preferred, i->first))
        list.push_back(i->first);
    for (auto i = r.rbegin(); i != r.rend(); ++i)
      if (!sameEncodingFamily(preferred, i->first) &&
          !(includeCopyRect && i->first == encodingCopyRect))
        list.push_back(i->first);
  }

}
