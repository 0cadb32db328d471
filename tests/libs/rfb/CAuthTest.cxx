#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "libs/rfb/AuthMethods.h"
#include "libs/rfb/CAuth.h"
#include "tests/libs/rfb/StandInProto.h"
#include "tests/libs/rfb/TestClient.h"

#include <gtest/gtest.h>

namespace {

  class TestAuth : public rfb::CAuth {
  public:
    TestAuth(int method, rfb::CConnection* conn, rfb::CProto* standIn)
      : CAuth(method, conn), standIn(standIn) {}
    bool processMsg() override { return true; }
    rfb::CProto* proto() override { return standIn; }
    rfb::CProto* standIn;
  };

}

TEST(CAuth, NamesItsMethodAndReportsCompletion) {
  rfbtest::RecordingCallback cb;
  rfb::CConnection conn(&cb);
  // Empty input is enough, as the test hands the method no message to read.
  rdr::MemInStream in(nullptr, 0);
  rdr::MemOutStream out;
  rfbtest::StandInProto proto(&conn, &in, &out);
  TestAuth auth(rfb::authMethodGssApi, &conn, &proto);
  EXPECT_EQ(4, auth.id());
  EXPECT_STREQ("GssApi", auth.name());
  EXPECT_EQ(&proto.msgWriter, auth.writer());
  auth.complete();
  EXPECT_EQ(std::vector<std::string>{"authDone"}, proto.reports);
}
