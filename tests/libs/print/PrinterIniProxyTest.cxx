/*
 * Builds the small ini text that describes a shared printer and reads it back through streams
 * opened at different offsets. The size the proxy announces must equal the bytes it serves.
 */
#include "libs/print/PrinterIniProxy.h"

#include "lib1/plat/Exception.h"
#include "lib1/rdr/InStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

  std::string readAll(rdr::InStream* is) {
    std::string text;
    while (!is->atEnd()) text += static_cast<char>(is->readU8());
    return text;
  }

}

TEST(PrinterIniProxy, ServesItsTextFromAnyOffsetUpToItsSize) {
  print::PrinterIniProxy proxy("P via Zor from h", "PS", false, -1, "P");
  // "PS" and false from the constructor come back here as PrintFormats=PS and MakeDefault=0.
  const std::string text =
    "[ZorPrinting]\nVersion=1.0\n[PrintSettings]\nPrintFormats=PS\nMakeDefault=0\n"
    "[ZorPrinterInfo]\nRealPrinterName=P\n";
  EXPECT_STREQ("P via Zor from h", proxy.shareName());
  EXPECT_EQ(0u, proxy.flags);
  EXPECT_EQ(text.size(), proxy.size);
  std::unique_ptr<rdr::InStream> all(proxy.openInStream(0));
  EXPECT_EQ(text, readAll(all.get()));
  std::unique_ptr<rdr::InStream> tail(proxy.openInStream(text.size() - 2));
  EXPECT_EQ("P\n", readAll(tail.get()));
  // An offset equal to the size is still valid and gives a stream already at its end; one further
  // throws.
  std::unique_ptr<rdr::InStream> none(proxy.openInStream(text.size()));
  EXPECT_EQ("", readAll(none.get()));
  try {
    // The delete frees the stream should the call wrongly succeed.
    delete proxy.openInStream(text.size() + 1);
    ADD_FAILURE() << "no exception";
  } catch (plat::Exception& e) {
    EXPECT_NE(std::string::npos, std::string(e.str()).find("start <= size")) << e.str();
  }
}
