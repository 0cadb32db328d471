#ifndef TESTS_LIBS_RFBSEC_SECLOOPBACK_H
#define TESTS_LIBS_RFBSEC_SECLOOPBACK_H

#include "tests/libs/rfb/TestClient.h"
#include "tests/libs/rfbsec/MemConnection.h"

namespace rfbsectest {

  // A loopback client to the scripted server offering the configured
  // types, with a key, a check and a prompt that answer at once; a test
  // registers the factory it tries after this, so that it goes first.
  struct SecLoopback {
    explicit SecLoopback(zortest::ServerConfig config)
      : server(std::move(config)), keys(true), verifier(true), prompt(true, "secret"),
        client(server) {
      client.cb.secTypes = rfb::IdList();
      for (uint8_t t : server.config().securityTypes) client.cb.secTypes.add(t);
    }
    zortest::ScriptedServer server;
    TestKeyGetter keys;
    TestVerifier verifier;
    TestPrompt prompt;
    rfbtest::LoopbackClient client;
  };

  inline zortest::ServerConfig secConfig(const char* version, uint8_t type) {
    zortest::ServerConfig config;
    config.version = version;
    config.securityTypes = {type};
    config.user = "user";
    config.password = "secret";
    config.answer = zortest::UpdateAnswer::Never;
    return config;
  }

}

#endif
