#include "libs/sso/GssInitiator.h"

#include <gtest/gtest.h>

namespace {

  TEST(GssInitiatorFactory, OffersKerberosOnlyByItsExactName) {
    sso::GssInitiatorFactory factory("/nonexistent/ssolib");
    std::vector<std::string> names;
    factory.packages(names);
    EXPECT_EQ(std::vector<std::string>{"Kerberos"}, names);
    try {
      factory.create("kerberos");
      ADD_FAILURE() << "accepted";
    } catch (const plat::Exception& e) {
      EXPECT_STREQ("Unknown package \"kerberos\"", e.message);
    }
    // The library is looked for only for the right name.
    EXPECT_THROW(factory.create("Kerberos"), plat::SystemException);
  }

}
