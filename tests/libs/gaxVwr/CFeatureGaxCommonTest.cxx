#include "libs/gaxVwr/CFeatureGaxCommon.h"

#include "libs/cmisc/CModulePtr3Button.h"
#include "libs/cmisc/CModulePtrRateLimit.h"
#include "libs/cmisc/CModuleSecurityNone.h"
#include "libs/cmisc/CModuleSecurityZorAuth.h"
#include "libs/vwr/CFeatureMgr.h"
#include "libs/vwr/CSession.h"

#include <gtest/gtest.h>

TEST(CFeatureGaxCommon, ModulesStandInTheirOrderAndLeaveWithTheSession) {
  vwr::CFeatureMgr mgr;
  new gaxVwr::CFeatureGaxCommon(&mgr);
  mgr.enableAll(true);
  vwr::CSession session(nullptr, nullptr, nullptr);
  mgr.addSession(&session, true);

  ASSERT_EQ(4u, session.modules.size());
  auto* threeButton = dynamic_cast<cmisc::CModulePtr3Button*>(session.modules[0]);
  auto* rateLimit = dynamic_cast<cmisc::CModulePtrRateLimit*>(session.modules[1]);
  ASSERT_NE(nullptr, threeButton);
  ASSERT_NE(nullptr, rateLimit);
  EXPECT_NE(nullptr, dynamic_cast<cmisc::CModuleSecurityNone*>(session.modules[2]));
  EXPECT_NE(nullptr, dynamic_cast<cmisc::CModuleSecurityZorAuth*>(session.modules[3]));
  // Emulation comes before rate limiting in the input chain.
  EXPECT_EQ(&threeButton->filter, session.pointerFilter.next);
  EXPECT_EQ(&rateLimit->filter, threeButton->filter.next);
  EXPECT_EQ(&rateLimit->filter, session.filterTail);

  mgr.addSession(&session, false);
  EXPECT_TRUE(session.modules.empty());
  EXPECT_EQ(&session.pointerFilter, session.filterTail);
  EXPECT_FALSE(session.secTypeFactories.isRegistered(2));
}
