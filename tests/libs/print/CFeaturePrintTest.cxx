#include "libs/print/CFeaturePrint.h"

#include "lib1/loc/unix/LocaleSetter.h"
#include "lib1/plat/ConfigParameter.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CFeatureMgr.h"

#include <gtest/gtest.h>

#include <string>

TEST(CFeaturePrint, ThreeOptionsOnByDefaultDescribedInTheUsersLanguage) {
  loc::LocaleSetter english("en");
  vwr::CConnOptions options(nullptr);
  vwr::CFeatureMgr mgr;
  print::CFeaturePrint* feature = new print::CFeaturePrint(&mgr);
  EXPECT_STREQ("Print", feature->getName());
  feature->registerParameters(options);
  struct Case {
    const char* name;
    const char* description;
  } cases[] = {
    {"EnableRemotePrinting",
     "Allow a connected user to print to a local printer, if Zor Server provides this feature."},
    {"ChangeServerDefaultPrinter",
     "If printing is enabled, request to change the host computer's default printer to the default printer of this computer."},
    {"ScalePrintOutput", "Scale print output to the paper size of this computer's printer."},
  };
  for (const Case& c : cases) {
    plat::BoolParameter* p = options.getBoolParameter(c.name);
    EXPECT_TRUE(*p) << c.name;
    EXPECT_STREQ(c.description, p->getDescription()) << c.name;
  }
}
