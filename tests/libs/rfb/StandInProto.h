#ifndef TESTS_LIBS_RFB_STANDINPROTO_H
#define TESTS_LIBS_RFB_STANDINPROTO_H

#include "libs/rfb/CMsgWriterV4.h"
#include "libs/rfb/CProto.h"

#include <string>
#include <vector>

namespace rfbtest {

  // Stands in for the RFB 5 protocol object where the security bases meet
  // it: it records the stage's reports and writes framed messages.
  class StandInProto : public rfb::CProto {
  public:
    StandInProto(rfb::CConnection* conn, rdr::InStream* is, rdr::OutStream* os)
      : CProto(conn, is), msgWriter(conn, os) {}

    bool processSecurityMsg() override { return false; }
    bool processNormalMsg() override { return false; }
    rfb::CSecurity* security() override { return nullptr; }
    rfb::CMsgWriter* writer() override { return &msgWriter; }
    void inStreamChanged() override {}
    void outStreamChanged() override {}
    void setState(Step) override {}
    void cipherReady() override { reports.push_back("cipherReady"); }
    void authDone() override { reports.push_back("authDone"); }

    rfb::CMsgWriterV4 msgWriter;
    std::vector<std::string> reports;
  };

}

#endif
