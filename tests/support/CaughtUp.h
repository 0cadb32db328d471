#ifndef TESTS_SUPPORT_CAUGHTUP_H
#define TESTS_SUPPORT_CAUGHTUP_H

#include "tests/support/ScriptedServer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace zortest {

// The viewer's side of its session with the scripted server, as the
// viewer's answer to "query session" tells it (its test channel, or its
// connection object in a test of the session's code): "taken T sent W",
// T the bytes of the server's stream read by the last time everything
// read had been handled, W the bytes sent to the server, both from the
// connection's start; anything else is no session.
struct ViewerProgress {
  explicit ViewerProgress(const std::string& answer);
  std::string text;
  bool up = false;
  uint64_t taken = 0;
  uint64_t sent = 0;
};

// A barrier between a test and the viewer: waits, one check after another
// through waitUntil (a poll, or a pump of the viewer's dispatcher), until
// the viewer has taken (read and handled) everything the server had sent
// it when called, and the server's answers to everything the viewer had
// sent by then (a request the server holds for its own clock answered
// too). A test acts then on what the viewer knows, or checks what the
// answers in flight did. Any version the scripted server speaks, plain or
// framed. Fails when there is no session or it ended meanwhile, or when
// waitUntil gives up.
::testing::AssertionResult caughtUp(const std::function<ViewerProgress()>& viewer,
                                    const std::function<ScriptedServer::Progress()>& server,
                                    const std::function<bool(const std::function<bool()>&)>& waitUntil);

// A change that must leave the session going: held until the answers in
// flight are taken (caughtUp), the session is still up, with the same
// client of the server.
::testing::AssertionResult goesOn(const std::function<ViewerProgress()>& viewer,
                                  const std::function<ScriptedServer::Progress()>& server,
                                  const std::function<bool(const std::function<bool()>&)>& waitUntil);

} // namespace zortest

#endif
