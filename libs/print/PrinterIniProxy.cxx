/*
 * Builds the INI text once, at construction, and serves it as if it were a file. Each stream that
 * is opened gets its own copy of the text from the requested offset on.
 */
#include "libs/print/PrinterIniProxy.h"

#include "lib1/plat/Exception.h"
#include "lib1/rdr/MemInStream.h"

#include <cstring>

namespace print {

  plat::DString PrinterIniProxy::makeText(const char* formats, bool makeDefault, int paperCode,
                                          const char* realPrinterName) {
    plat::DString t;
    t.appendFormat("[ZorPrinting]\nVersion=1.0\n[PrintSettings]\nPrintFormats=%s\nMakeDefault=%d\n",
              formats, makeDefault ? 1 : 0);
    if (paperCode != -1) t.appendFormat("PaperSize=%d\n", paperCode);
    t.appendFormat("[ZorPrinterInfo]\nRealPrinterName=%s\n", realPrinterName);
    return t;
  }

  PrinterIniProxy::PrinterIniProxy(const char* shareName, const char* formats, bool makeDefault,
                                   int paperCode, const char* realPrinterName)
    : ft::FileProxy(shareName, 0, 0, 0, 0, 0),
      text(makeText(formats, makeDefault, paperCode, realPrinterName)) {
    // The base class is constructed before the text exists, so the size can be filled in only
    // here.
    size = static_cast<uint64_t>(text.length());
  }

  rdr::InStream* PrinterIniProxy::openInStream(uint64_t offset) {
    // An offset equal to the size is allowed. With 120 bytes of text, offset 100 yields the last
    // 20 and offset 120 an empty stream.
    if (offset > size) throw plat::AssertionFail("start <= size", "libs/print/PrinterIniProxy", 32);
    // The stream owns a copy: an upload may outlive the share's proxies.
    size_t length = static_cast<size_t>(size - offset);
    uint8_t* copy = new uint8_t[length ? length : 1];
    memcpy(copy, text.str() + offset, length);
    return new rdr::MemInStream(copy, length, true);
  }

}
