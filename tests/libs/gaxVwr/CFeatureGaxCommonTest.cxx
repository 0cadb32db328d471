#include "libs/gaxVwr/CFeatureGaxCommon.h"

#include "libs/cmisc/CModulePtr3Button.h"
#include "libs/cmisc/CModulePtrRateLimit.h"
#include "libs/cmisc/CModuleReconnector.h"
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

  ASSERT_EQ(5u, session.modules.size());
  auto* threeButton = dynamic_cast<cmisc::CModulePtr3Button*>(session.modules[0]);
  auto* rateLimit = dynamic_cast<cmisc::CModulePtrRateLimit*>(session.modules[1]);
  auto* reconnector = dynamic_cast<cmisc::CModuleReconnector*>(session.modules[2]);
  ASSERT_NE(nullptr, threeButton);
  ASSERT_NE(nullptr, rateLimit);
  ASSERT_NE(nullptr, reconnector);
  EXPECT_NE(nullptr, dynamic_cast<cmisc::CModuleSecurityNone*>(session.modules[3]));
  EXPECT_NE(nullptr, dynamic_cast<cmisc::CModuleSecurityZorAuth*>(session.modules[4]));
  // Emulation, then rate limiting, then the reconnector in the input chain.
  EXPECT_EQ(&threeButton->filter, session.pointerFilter.next);
  EXPECT_EQ(&rateLimit->filter, threeButton->filter.next);
  EXPECT_EQ(reconnector, rateLimit->filter.next);
  EXPECT_EQ(static_cast<rfb::InputFilter*>(reconnector), session.filterTail);
  EXPECT_EQ(reconnector, session.reconnector);

  mgr.addSession(&session, false);
  EXPECT_TRUE(session.modules.empty());
  EXPECT_EQ(&session.pointerFilter, session.filterTail);
  EXPECT_EQ(&session.defaultReconnector, session.reconnector);
  EXPECT_FALSE(session.secTypeFactories.isRegistered(2));
}
