/*
 * Checks the registry through which registerResource publishes bytes and findResource returns them
 * by name. The tests share one registry and remove nothing from it, so the names they register
 * carry a prefix of their own.
 */
#include "lib2/qnutil/Resource.h"

#include <gtest/gtest.h>

using qnutil::findResource;
using qnutil::registerResource;
using qnutil::Resource;

namespace {

  // Runs during static initialisation, possibly before any registration.
  const Resource earlyLookup = findResource("ResourceTest.early");

}

TEST(Resource, LookupBeforeRegistrationFindsAValidEmptyEntry) {
  EXPECT_EQ(0, earlyLookup.size);
  EXPECT_EQ(nullptr, earlyLookup.data);
}

TEST(Resource, AbsentAndDifferentlyCasedNamesAreNotFound) {
  // Static because the registry hands back this very pointer, as the last check shows, and the
  // entry outlives the test.
  static const char bytes[] = "abc";
  registerResource("ResourceTest.Case.png", 3, bytes);
  for (const char* name : {"ResourceTest.case.png", "ResourceTest.CASE.png", "nothing", ""}) {
    Resource r = findResource(name);
    EXPECT_EQ(0, r.size) << name;
    EXPECT_EQ(nullptr, r.data) << name;
  }
  EXPECT_EQ(bytes, findResource("ResourceTest.Case.png").data);
}

TEST(Resource, RegisteringAgainReplacesSizeAndBytes) {
  // The sizes 5 and 7 count the characters without the terminating zero.
  static const char first[] = "first", second[] = "second!";
  registerResource("ResourceTest.twice", 5, first);
  registerResource("ResourceTest.twice", 7, second);
  Resource r = findResource("ResourceTest.twice");
  EXPECT_EQ(7, r.size);
  EXPECT_EQ(second, r.data);
}
