/*
 * Decides from byte counts when a viewer and the scripted server have no traffic left in flight.
 * The viewer's report is parsed into a ViewerProgress, caughtUp compares it with the server's
 * counts in two waits whose order matters, and goesOn adds a check that the client stayed the
 * same. The caller supplies the waiting, and a failure's text says which side fell short.
 */
#include "tests/support/CaughtUp.h"

#include <cstdio>

namespace zortest {

ViewerProgress::ViewerProgress(const std::string& answer) : text(answer)
{
  unsigned long long t = 0, s = 0;
  int end = 0;
  // %n stores the length matched and does not add to sscanf's count, so 2 means both numbers were
  // read. The rest must be just the newline: "taken 10 sent 4 x\n" is no session. The counts may
  // be set even then, so look at up first.
  up = sscanf(text.c_str(), "taken %llu sent %llu%n", &t, &s, &end) == 2 && text.substr(end) == "\n";
  taken = t;
  sent = s;
}

::testing::AssertionResult caughtUp(const std::function<ViewerProgress()>& viewer,
                                    const std::function<ScriptedServer::Progress()>& server,
                                    const std::function<bool(const std::function<bool()>&)>& waitUntil)
{
  ViewerProgress client = viewer();
  if (!client.up)
    return ::testing::AssertionFailure() << "the viewer is in no session: " << client.text;
  // Everything the viewer sent is acted on, and the answers pushed.
  ScriptedServer::Progress pushed;
  // client.sent was read once, so the goal stays fixed while the viewer goes on sending. A lost
  // client ends the wait early.
  bool settled = waitUntil([&] {
    pushed = server();
    return pushed.connection < 0 || pushed.settled >= client.sent;
  });
  if (pushed.connection < 0)
    return ::testing::AssertionFailure() << "the server has no client in session";
  if (!settled)
    return ::testing::AssertionFailure() << "the server acted on " << pushed.settled << " bytes of the "
                                         << client.sent << " the viewer sent";
  // pushed dates from the moment the server had settled, so its sent count includes the answers.
  // With client.sent 40 and a server at settled 40, sent 900, the viewer must reach taken 900.
  if (!waitUntil([&] {
        client = viewer();
        return !client.up || client.taken >= pushed.sent;
      }))
    return ::testing::AssertionFailure() << "the viewer took " << client.taken << " bytes of the "
                                         << pushed.sent << " the server sent";
  // The wait also succeeds when the session ends, so that case is told apart here.
  if (!client.up)
    return ::testing::AssertionFailure() << "the viewer's session ended: " << client.text;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult goesOn(const std::function<ViewerProgress()>& viewer,
                                  const std::function<ScriptedServer::Progress()>& server,
                                  const std::function<bool(const std::function<bool()>&)>& waitUntil)
{
  // Taken before the wait: a viewer that dropped and reconnected could satisfy caughtUp, but under
  // another connection number.
  const int client = server().connection;
  ::testing::AssertionResult result = caughtUp(viewer, server, waitUntil);
  if (result && server().connection != client)
    return ::testing::AssertionFailure() << "the server's client changed once the answers in flight were read";
  if (!result)
    result << " once the answers in flight were read";
  return result;
}

} // namespace zortest
