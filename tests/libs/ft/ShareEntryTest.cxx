/*
 * Checks how a shared entry's name, attributes and limits survive validation, writing and reading.
 * Test input is either an entry the code marshals itself or bytes built by the test support code,
 * and both are decoded by one helper over an in-memory stream. Refusals are observed as exceptions
 * whose text is compared. Attribute filtering depends on shared state: a live
 * UnixFileTransferManager is consulted while an entry is read, so the cases without one see every
 * attribute kept.
 */
#include "libs/ft/ShareEntry.h"

#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "libs/ft/CExtension.h"
#include "libs/ft/UnixFileTransferManager.h"
#include "tests/support/FileTransfer.h"

#include <gtest/gtest.h>

#include <string>

namespace pdu = zortest::filetransfer;
using zortest::Bytes;

namespace {

  // Decodes exactly one entry from the bytes; a read that fails lets its exception pass through to
  // the test.
  ft::ShareEntry readEntry(const Bytes& bytes) {
    rdr::MemInStream in(bytes.data(), bytes.size());
    ft::ShareEntry e;
    e.read(&in);
    return e;
  }

  // Turns the outcome of validateName into a string: the exception's text, or "" when the name was
  // accepted, so "" in the case table means valid.
  std::string refusal(const std::string& name) {
    ft::ShareEntry e(name.c_str(), 0, 0, 0, 0, 0);
    try {
      e.validateName();
    } catch (plat::Exception& ex) {
      return ex.str();
    }
    return "";
  }

}

TEST(ShareEntry, NamesThatCouldLeaveTheDownloadFolderAreRefused) {
  const std::string empty = "Filename cannot contain empty path components";
  const std::string dots = "Filename cannot be . or ..";
  // Dots matter only as a whole component: "a/./b" is refused while ".a/b.." passes. The byte 0xff
  // can never occur in UTF-8.
  struct Case {
    std::string name, refusal;
  } cases[] = {
    {"", empty}, {"/a", empty}, {"a/", empty}, {"a//b", empty},
    {".", dots}, {"..", dots}, {"a/./b", dots}, {"../a", dots}, {"a/..", dots},
    {"a\xff", "Invalid UTF-8 filename"},
    {".a/b..", ""}, {"docs/a.txt", ""}, {"..b/.c", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.refusal, refusal(c.name)) << c.name;
}

TEST(ShareEntry, MarshalledFormRoundTripsAndCutsLongAttributeNames) {
  ft::ShareEntry e("docs/a.txt", 4, 2048, 1, 2, 3);
  std::string longName(300, 'n');
  unsigned char v[2] = {0x81, 0xa4};
  e.attributes.push_back(new ft::FileAttributes(longName.c_str(), v, 2));
  rdr::MemOutStream out;
  e.write(&out);
  Bytes bytes(out.data(), out.data() + out.length());
  // The name takes 10 bytes, the attribute's two length fields 5, its name 255 after the cut from
  // 300, and its value 2.
  EXPECT_EQ(44u + 10 + 5 + 255 + 2, bytes.size());

  ft::ShareEntry back = readEntry(bytes);
  EXPECT_STREQ("docs/a.txt", back.name);
  EXPECT_EQ(4u, back.flags);
  EXPECT_EQ(2048u, back.size);
  EXPECT_EQ(3u, back.mtime);
  ASSERT_EQ(1u, back.attributes.size());
  EXPECT_EQ(std::string(255, 'n'), back.attributes[0]->name.get());
  // The value is read through a copy, which shows that copying an entry carries its attributes
  // along.
  ft::ShareEntry copy(back);
  EXPECT_EQ(0x81, copy.attributes[0]->value[0]);
}

TEST(ShareEntry, NamesUpTo1024BytesAreRead) {
  pdu::Entry e;
  e.name = std::string(1024, 'a');
  EXPECT_EQ(1024u, strlen(readEntry(pdu::entry(e)).name));
  // One byte more, 1025, must be refused with an exception instead of being cut.
  e.name += "a";
  try {
    readEntry(pdu::entry(e));
    FAIL();
  } catch (plat::Exception& ex) {
    EXPECT_STREQ("String exceeds maximum length", ex.str());
  }
}

TEST(ShareEntry, UnixFilterKeepsOnlyATwoByteUnixAttribute) {
  ft::CExtension ext;
  // The filter has to exist before readEntry runs, because constructing it is what installs it.
  ft::UnixFileTransferManager filter(&ext);
  pdu::Entry e;
  e.name = "f";
  // Only the first passes: "UNIX" has three value bytes and "mtime" is another name. The
  // lower-case "unix" surviving shows that case is ignored.
  e.attributes = {{"unix", {0x81, 0xa4}}, {"UNIX", {1, 2, 3}}, {"mtime", {1, 2}}};
  ft::ShareEntry back = readEntry(pdu::entry(e));
  ASSERT_EQ(1u, back.attributes.size());
  EXPECT_STREQ("unix", back.attributes[0]->name);
  EXPECT_EQ(0100644u, ft::UnixFileTransferManager::unixMode(back));
}

TEST(ShareEntry, AttributeValuesAreBounded) {
  // Without a filter every value is kept, so the bound is what stops a
  // value that claims more than 64 KiB.
  Bytes bytes = pdu::entry(pdu::Entry{"f", 0, 0, 0, 0, 0, {}});
  // Drops the zero attribute count that ends the entry, so that each writer below can append its
  // own count and attribute.
  bytes.resize(bytes.size() - 4);
  zortest::WireWriter w(bytes);
  w.u32(1).string8("big").u32(65537);
  try {
    readEntry(w.take());
    FAIL();
  } catch (plat::Exception& ex) {
    EXPECT_STREQ("Attribute value of 65537 bytes is too long", ex.str());
  }
  // A count larger than the bytes present stores no more than arrived.
  zortest::WireWriter lying(bytes);
  // 60000 is within the bound, so the length is accepted, but only 10 bytes follow and the read
  // runs into the end of the stream.
  lying.u32(1).string8("a").u32(60000).bytes(Bytes(10, 1));
  EXPECT_THROW(readEntry(lying.take()), rdr::EndOfStream);
}
