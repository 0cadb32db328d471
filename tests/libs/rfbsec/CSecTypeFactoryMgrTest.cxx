/*
 * Checks the two registries that turn a number into a security type or an auth method. A factory
 * gets the manager in its constructor and enters its own numbers there, so building it is the
 * registration; create and listTypes then work from those entries. A number without an entry ends
 * in an exception that names it.
 */
#include "libs/rfbsec/CSecTypeFactoryMgr.h"

#include "libs/rfbsec/CAuthFactoryMgr.h"
#include "libs/rfbsec/CSecTypeNone.h"
#include "libs/rfbsec/CSecTypeZorAuth.h"

#include <gtest/gtest.h>

namespace {

  TEST(CSecTypeFactoryMgr, CreatesByNumberAndListsAscending) {
    rfbsec::CSecTypeFactoryMgr mgr;
    rfbsec::CSecTypeZorAuthFactory zor(&mgr, nullptr, nullptr);
    rfbsec::CSecTypeNoneFactory none(&mgr, nullptr);
    mgr.registerFactory(30, &none);
    // listTypes appends: the 7 already present stays in front, and the added numbers ascend
    // although 2 was registered before 1.
    std::vector<uint32_t> types{7};
    mgr.listTypes(types);
    EXPECT_EQ((std::vector<uint32_t>{7, 1, 2, 30}), types);

    std::unique_ptr<rfb::CSecType> t = mgr.create(30, nullptr);
    // The type takes the number it was created under, and its name follows: the factory usually
    // listed as 1 gives 30 here.
    EXPECT_EQ(30, t->id());
    EXPECT_STREQ("Ard", t->name());
    EXPECT_FALSE(t->isEncrypted());
    EXPECT_STREQ("no encryption", t->encryptionText());
    // ZorAuth is 2 whatever number it was made for.
    mgr.registerFactory(9, &zor);
    EXPECT_EQ(2, mgr.create(9, nullptr)->id());
    try {
      mgr.create(5, nullptr);
      ADD_FAILURE() << "created";
    } catch (const plat::Exception& e) {
      EXPECT_STREQ("Security type 5 not supported", e.message);
    }
  }

  TEST(CAuthFactoryMgr, RefusesUnregisteredMethods) {
    rfbsec::CAuthFactoryMgr mgr;
    try {
      mgr.create(2, nullptr);
      ADD_FAILURE() << "created";
    } catch (const plat::Exception& e) {
      EXPECT_STREQ("Auth method 2 not supported", e.message);
    }
  }

}
