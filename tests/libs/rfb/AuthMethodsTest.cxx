/*
 * Checks the names of authentication methods and the wire form of a method list, which must
 * survive being read and written back byte for byte.
 */
#include "libs/rfb/AuthMethodList.h"
#include "libs/rfb/AuthMethods.h"

#include "lib1/rdr/Exception.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(AuthMethods, Names) {
  EXPECT_STREQ("UserPasswd", rfb::authMethodName(1));
  EXPECT_STREQ("RsaKey", rfb::authMethodName(3));
  EXPECT_STREQ("GssApi", rfb::authMethodName(4));
  const char* unknown = rfb::authMethodName(5);
  EXPECT_EQ(std::string("[unknown authMethod 5]"), unknown);
  // Unknown names share one buffer, so this call rewrites the text the earlier pointer refers to.
  // Callers who keep such a name must copy it.
  rfb::authMethodName(0);
  EXPECT_STREQ("[unknown authMethod 0]", unknown);
}

TEST(AuthMethodList, ReadFindAndWriteBack) {
  // A two-byte count, then for each entry a two-byte method, a two-byte data length and the data,
  // high byte first: method 1 with no data, method 4 with three bytes.
  const uint8_t wire[] = {0, 2, 0, 1, 0, 0, 0, 4, 0, 3, 'a', 'b', 'c'};
  rdr::MemInStream is(wire, sizeof(wire));
  rfb::AuthMethodList list = rfb::AuthMethodList::read(is);
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ(1, list[0].method);
  EXPECT_TRUE(list[0].data.empty());
  const rfb::AuthMethodList::Entry* e = list.find(4);
  ASSERT_EQ(&list[1], e);
  EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c'}), e->data);
  EXPECT_EQ(nullptr, list.find(3));

  rdr::MemOutStream os;
  list.write(os);
  EXPECT_EQ(std::vector<uint8_t>(wire, wire + sizeof(wire)),
            std::vector<uint8_t>(os.data(), os.data() + os.length()));
}

TEST(AuthMethodList, EmptyAndTruncatedInput) {
  const uint8_t none[] = {0, 0};
  rdr::MemInStream empty(none, sizeof(none));
  EXPECT_TRUE(rfb::AuthMethodList::read(empty).empty());

  // The data length promises more bytes than arrive.
  const uint8_t cut[] = {0, 1, 0, 4, 0xFF, 0xFF, 'a'};
  rdr::MemInStream is(cut, sizeof(cut));
  EXPECT_THROW(rfb::AuthMethodList::read(is), rdr::EndOfStream);
}
