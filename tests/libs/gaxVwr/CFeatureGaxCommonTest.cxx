/*
 * Checks what one feature adds to a session and that taking the session out removes it again. The
 * feature is attached to a manager, everything is enabled and the session is added; the module
 * list, the input filter chain, the toolbar and the F8 menu are then read from the session. The
 * session outlives its modules here, so after the removal its pointers must lead back to its own
 * default objects.
 */
#include "libs/gaxVwr/CFeatureGaxCommon.h"

#include "libs/cmisc/CModuleCloseAlert.h"
#include "libs/cmisc/CModuleCloseConn.h"
#include "libs/cmisc/CModuleFullScreen.h"
#include "libs/cmisc/CModuleKeyCombo.h"
#include "libs/cmisc/CModuleNoMatchingSecTypes.h"
#include "libs/cmisc/CModulePtr3Button.h"
#include "libs/cmisc/CModulePtrRateLimit.h"
#include "libs/cmisc/CModuleReconnector.h"
#include "libs/cmisc/CModuleRefresh.h"
#include "libs/cmisc/CModuleSecurityNone.h"
#include "libs/cmisc/tx/CModuleSecNfn.h"
#include "libs/cmisc/CModuleSecurityZorAuth.h"
#include "libs/vwr/CFeatureMgr.h"
#include "libs/vwr/CSession.h"
#include "tests/libs/vwr/SessionMenuText.h"

#include <gtest/gtest.h>
#include <string>

TEST(CFeatureGaxCommon, ModulesStandInTheirOrderAndLeaveWithTheSession) {
  vwr::CFeatureMgr mgr;
  // The pointer is not kept: the feature reaches the session only through the manager it is given.
  new gaxVwr::CFeatureGaxCommon(&mgr, nullptr, nullptr, nullptr);
  mgr.enableAll(true);
  vwr::CSession session(nullptr, nullptr, nullptr);
  mgr.addSession(&session, true);

  // An assertion that stops the test, because the lines below index up to 13 and would read past
  // the end of a shorter list.
  ASSERT_EQ(14u, session.modules.size());
  EXPECT_NE(nullptr, dynamic_cast<cmisc::CModuleFullScreen*>(session.modules[0]));
  EXPECT_NE(nullptr, dynamic_cast<cmisc::CModuleCloseAlert*>(session.modules[1]));
  EXPECT_NE(nullptr, dynamic_cast<cmisc::CModuleCloseConn*>(session.modules[2]));
  EXPECT_NE(nullptr, dynamic_cast<cmisc::CModuleSendCad*>(session.modules[3]));
  EXPECT_NE(nullptr, dynamic_cast<cmisc::CModuleKeyCtrl*>(session.modules[4]));
  EXPECT_NE(nullptr, dynamic_cast<cmisc::CModuleKeyAlt*>(session.modules[5]));
  EXPECT_NE(nullptr, dynamic_cast<cmisc::CModuleNoMatchingSecTypes*>(session.modules[6]));
  auto* threeButton = dynamic_cast<cmisc::CModulePtr3Button*>(session.modules[7]);
  auto* rateLimit = dynamic_cast<cmisc::CModulePtrRateLimit*>(session.modules[8]);
  auto* reconnector = dynamic_cast<cmisc::CModuleReconnector*>(session.modules[9]);
  // These three are dereferenced or compared further down, so a failed cast must end the test
  // here.
  ASSERT_NE(nullptr, threeButton);
  ASSERT_NE(nullptr, rateLimit);
  ASSERT_NE(nullptr, reconnector);
  EXPECT_NE(nullptr, dynamic_cast<cmisc::CModuleRefresh*>(session.modules[10]));
  EXPECT_NE(nullptr, dynamic_cast<cmisc::CModuleSecNfn*>(session.modules[11]));
  EXPECT_NE(nullptr, dynamic_cast<cmisc::CModuleSecurityNone*>(session.modules[12]));
  EXPECT_NE(nullptr, dynamic_cast<cmisc::CModuleSecurityZorAuth*>(session.modules[13]));
  // Emulation, then rate limiting, then the reconnector in the input chain.
  EXPECT_EQ(&threeButton->filter, session.pointerFilter.next);
  // The order is followed link by link: session.pointerFilter, the three-button filter, the rate
  // limit filter, then the reconnector, which must also be the tail.
  EXPECT_EQ(&rateLimit->filter, threeButton->filter.next);
  EXPECT_EQ(reconnector, rateLimit->filter.next);
  EXPECT_EQ(static_cast<rfb::InputFilter*>(reconnector), session.filterTail);
  EXPECT_EQ(reconnector, session.reconnector);
  EXPECT_EQ(session.closeAlert, dynamic_cast<vwr::CloseAlert*>(session.modules[1]));

  // The toolbar has an order of its own: "Close connection" comes first, although the full screen
  // module stands before it in the list.
  EXPECT_EQ(vwrtest::read(*session.toolbar), "Close connection,-,Full screen mode,Send Ctrl+Alt+Del");
  EXPECT_EQ(vwrtest::read(*session.f8Menu),
            "&Full Screen,-,Send Ctrl+Alt+&Del,Ctr&l key,Al&t key,-,Refres&h Screen,-,"
            "&Close Zor Viewer");

  mgr.addSession(&session, false);
  EXPECT_TRUE(session.modules.empty());
  // An empty chain has its own head as the tail. A tail left on the reconnector would point to a
  // module that has gone.
  EXPECT_EQ(&session.pointerFilter, session.filterTail);
  EXPECT_EQ(&session.defaultReconnector, session.reconnector);
  EXPECT_FALSE(session.secTypeFactories.isRegistered(2));
  EXPECT_TRUE(session.toolbar->proxy.getItems().empty());
  EXPECT_TRUE(session.f8Menu->proxy.getItems().empty());
  EXPECT_EQ(session.closeAlert, &session.defaultCloseAlert);
}
