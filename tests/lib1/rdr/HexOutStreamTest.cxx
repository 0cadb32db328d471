/*
 * Checks the stream that writes each byte as two hex digits to the stream below it.
 */
#include "lib1/rdr/HexOutStream.h"
#include "lib1/rdr/MemOutStream.h"

#include <gtest/gtest.h>

#include <string>

TEST(HexOutStream, WritesLowerCaseDigitPairs) {
  rdr::MemOutStream text(4);
  // The buffer of 16 is smaller than the 80 digits, so it must be emptied along the way.
  rdr::HexOutStream hex(&text, 16);
  std::string data(40, '\xab');
  // A byte below 0x10 must keep its leading zero.
  data[0] = '\x01';
  hex.writeBytes(data.data(), data.size());
  hex.flush();
  std::string out(reinterpret_cast<const char*>(text.data()), text.length());
  std::string expect = "01";
  for (int i = 1; i < 40; i++) expect += "ab";
  EXPECT_EQ(expect, out);
  EXPECT_EQ(&text, hex.bottomStream());
}
