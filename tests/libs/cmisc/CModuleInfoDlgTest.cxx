/*
 * Checks the connection information window: the rows of text built from a session, and the menu
 * entries that open it. The row tests connect to a scripted server with a known desktop size,
 * version and extension list and compare rows by index, so a row added or moved in buildRows
 * shifts the numbers used here. The menu test needs no connection and uses a fake dialog backend.
 */
#include "libs/cmisc/CModuleInfoDlg.h"
#include "tests/libs/vwr/SessionMenuText.h"

#include "lib2/mui/MuStatic.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CSession.h"

#include "tests/lib2/mui/FakeBackend.h"
#include "tests/libs/cmisc/StubDesktop.h"
#include "tests/libs/vwr/SessionHarness.h"

#include <regex>
#include <string>
#include <vector>

namespace {

  std::vector<std::string> rowsOf(vwr::CSession& session) {
    // Copies the rows into std::string, so that comparisons go by content.
    std::vector<std::string> out;
    for (const plat::String& s : cmisc::CModuleInfoDlg::buildRows(&session)) out.push_back(s.get());
    return out;
  }

  zortest::ServerConfig serverOf(const char* version, std::vector<std::string> extensions) {
    zortest::ServerConfig c = vwrtest::LiveSession::config(version, extensions);
    c.width = 1920;
    c.height = 1080;
    return c;
  }

  struct Info38 : vwrtest::LiveSession {
    Info38() : vwrtest::LiveSession(serverOf("RFB 003.008\n", {})) {}
  };

  struct Info41 : vwrtest::LiveSession {
    Info41() : vwrtest::LiveSession(serverOf("RFB 004.001\n", {"Zeta", "Alpha", "Mu"})) {}
  };

}

TEST_F(Info38, RowsDescribeTheConnection) {
  // Without a connection the list is empty, not twelve blank rows.
  EXPECT_TRUE(rowsOf(session).empty());
  start();
  std::vector<std::string> rows = rowsOf(session);
  ASSERT_EQ(12u, rows.size());
  EXPECT_EQ("scripted desktop", rows[0]);
  EXPECT_EQ("1920 x 1080", rows[2]);
  EXPECT_NE("", rows[3]);
  // Speed and round-trip time are measured, so only the form of the row is fixed.
  EXPECT_TRUE(std::regex_match(rows[7], std::regex("[0-9]+ kbit/s \\(RTT ~[0-9]+ms\\)"))) << rows[7];
  // A percent sign left in a row would mean a placeholder that was not filled in.
  for (const std::string& row : rows) EXPECT_EQ(std::string::npos, row.find('%')) << row;
  EXPECT_EQ("3.8", rows[8]);
  EXPECT_NE(std::string::npos, rows[9].find(" [")) << rows[9];
  EXPECT_EQ("Direct TCP", rows[10]);
  // With no extensions the last row is blank but still present, which keeps the count at twelve.
  EXPECT_EQ("", rows[11]);

  session.incoming = true;
  // The same row tells the direction: Incoming takes the place of Direct TCP.
  EXPECT_EQ("Incoming", rowsOf(session)[10]);
}

TEST_F(Info41, ExtensionsStandInByteOrder) {
  start();
  // The server lists Zeta, Alpha, Mu, so the row is sorted, not kept in announced order.
  EXPECT_EQ("Alpha, Mu, Zeta", rowsOf(session)[11]);
}

TEST(InfoSecurity, WithoutASecurityObjectTheTextIsEmpty) {
  vwr::CSession session(nullptr, nullptr, nullptr);
  // This connection is created by hand and never started, so it has no security object to
  // describe.
  session.conn.reset(new vwr::CConn(&session));
  EXPECT_STREQ("", cmisc::CModuleInfoDlg::securityText(&session).get());
  // The connection was given the session's address, so it is dropped while the session is whole.
  session.conn.reset();
}

namespace {

  struct InfoModule : fake::Test {
    InfoModule() : session(nullptr, &desktop, nullptr), module(&session) {}
    // Declared before session, which is constructed with its address.
    cmisctest::StubDesktop desktop;
    vwr::CSession session;
    cmisc::CModuleInfoDlg module;
  };

}

TEST_F(InfoModule, ButtonAndEntryLeaveFullScreenAndShowTheWindow) {
  ASSERT_EQ(1u, session.toolbar->proxy.getItems().size());
  const ui::MenuProxy::Item& button = *vwrtest::entry(session.toolbar->proxy.getItems()[0]);
  EXPECT_STREQ("Connection information", button.getText());
  EXPECT_STREQ("info", button.getImage());
  ASSERT_EQ(1u, session.f8Menu->proxy.getItems().size());
  ui::MenuProxy::Item& entry = *vwrtest::entry(session.f8Menu->proxy.getItems()[0]);
  EXPECT_STREQ("Connection &Info...", entry.getText());

  vwrtest::choose(&entry);
  // The desktop is asked once to leave full screen.
  EXPECT_EQ(1, desktop.exitRequests);
  EXPECT_TRUE(module.window->getDialog()->isShown());
}
