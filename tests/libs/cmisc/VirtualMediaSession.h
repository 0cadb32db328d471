#ifndef TESTS_LIBS_CMISC_VIRTUALMEDIASESSION_H
#define TESTS_LIBS_CMISC_VIRTUALMEDIASESSION_H

#include "libs/cmisc/CFeatureVirtualMedia.h"
#include "libs/cmisc/CModuleVirtualMedia.h"
#include "libs/vwr/CConn.h"
#include "tests/libs/vwr/SessionHarness.h"
#include "tests/support/MassStorage.h"
#include "tests/support/ScratchDir.h"

#include <string>
#include <vector>

namespace cmisctest {

  inline bool isStorageAnswer(const zortest::ClientMessage& m) {
    return m.kind == zortest::ClientMessage::Kind::ExtensionMessage &&
           m.text == zortest::storage::kAnswerName;
  }

  // Made before the session, whose server may write into it.
  struct ScratchFirst {
    zortest::ScratchDir dir{"zorVirtualMedia"};
  };

  // A session with the virtual media feature, over 4.1 to a scripted server
  // that announces "MStorageC" unless told otherwise.
  struct VirtualMediaSession : ScratchFirst, vwrtest::LiveSession {
    // readsDrives: the server copies every drive offered into dir/copy.
    explicit VirtualMediaSession(std::vector<std::string> extensions = {"MStorageC"},
                                 bool readsDrives = false)
      : vwrtest::LiveSession(serverConfig(extensions, readsDrives ? dir.at("copy") : "")) {
      new cmisc::CFeatureVirtualMedia(&mgr);
      mgr.enableAll(true);
    }

    static zortest::ServerConfig serverConfig(const std::vector<std::string>& extensions,
                                              const std::string& copy) {
      zortest::ServerConfig c = config("RFB 004.001\n", extensions);
      c.storageCopy = copy;
      c.connections = 0;
      return c;
    }

    CModuleVirtualMedia* module() { return moduleOf<CModuleVirtualMedia>(); }
    rfbext::MassStorageExt* ext() { return &module()->massStorage; }
    rfb::MsgWriter* writer() { return session.conn->writer(); }

    // The first n answers of the viewer, parsed, while the session runs.
    std::vector<zortest::storage::Message> answers(size_t n) {
      std::vector<zortest::storage::Message> out;
      pumpUntil([&] { return server.count(isStorageAnswer) >= n; });
      for (const zortest::ClientMessage& m : server.messages())
        if (isStorageAnswer(m)) out.push_back(zortest::storage::parse(m.body));
      return out;
    }
  };

}

#endif
