#include <gtest/gtest.h>

#include "tests/e2e/Process.h"

#include <string>

using e2e::display;

// Security None reaches the desktop; ZorAuth without a stored password
// ends as an authentication failure before any response is sent. Either
// way the program ends with status 0 once its only session has gone.
TEST(ViewerSecurity, NoneConnectsAndZorAuthWithoutPasswordFails) {
  struct Case {
    const char* security;
    bool initialised;
    const char* logText;
  } cases[] = {
    {"1", true, "Authentication successful"},
    {"2", false, "[AuthFailure] Authentication failure: no password is stored"},
  };
  for (const Case& c : cases) {
    e2e::ServerProcess server(
      {"--security", c.security, "--password", "secret", "--close-after-update"});
    ASSERT_FALSE(server.port.empty());
    e2e::Viewer viewer(display(), {"Log=*:stderr:30", "AutoReconnect=0", server.address()});
    std::string log;
    EXPECT_EQ(0, viewer.process.finish(&log)) << c.security;
    EXPECT_NE(std::string::npos, log.find(c.logText)) << log;
    std::string record = server.record();
    EXPECT_NE(std::string::npos, record.find(std::string("SecurityChoice type=") + c.security))
        << record;
    EXPECT_EQ(c.initialised, record.find("ClientInit") != std::string::npos) << record;
  }
}
