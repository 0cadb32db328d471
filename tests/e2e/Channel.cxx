/*
 * Reaches a running viewer through its test channel and turns its text replies into values that
 * tests can compare. A forked child that has given up root makes the connection and passes the
 * descriptor back; channelTo repeats this until a client is connected. The state helpers each send
 * a command and parse the reply, with statePair built on stateValue and placeOf on statePair.
 * caughtUp and goesOn pair the viewer's progress with the server's and leave the comparison to the
 * shared helpers.
 */
#include "tests/e2e/Channel.h"

#include "tests/e2e/Process.h"
#include "tests/support/CaughtUp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

  namespace {

    // One byte with room for one descriptor beside it.
    struct Message {
      // msg points at iov and control inside the same object, so a Message must not be copied or
      // moved, and the caller's byte has to outlive it.
      explicit Message(char* byte) : iov{byte, 1} {
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof(control);
      }
      struct iovec iov;
      char control[CMSG_SPACE(sizeof(int))] = {};
      struct msghdr msg = {};
    };

    // In a child running as the viewer's user: connects and hands the
    // descriptor back over the pair; the peer credentials stay the child's.
    // The child runs no program, so it makes only async-signal-safe calls
    // (MuiClient's constructor allocates nothing): the test program's other
    // threads may hold the allocator's locks at the fork.
    int connectAsViewer(const std::string& path) {
      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return -1;
      pid_t child = fork();
      if (child == 0) {
        close(pair[0]);
        // Root goes before the connection is made, because the socket's peer credentials are fixed
        // at connect time.
        if (!dropRoot()) _exit(2);
        zortest::MuiClient client(path);
        if (!client.connected()) _exit(3);
        char byte = 0;
        Message m(&byte);
        struct cmsghdr* c = CMSG_FIRSTHDR(&m.msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        memcpy(CMSG_DATA(c), &client.fd, sizeof(int));
        // _exit skips exit handlers, destructors and the flushing of stdio buffers copied from the
        // parent. The descriptor in the message stays open for the receiver after the child has
        // gone.
        _exit(sendmsg(pair[1], &m.msg, 0) == 1 ? 0 : 4);
      }
      // With this end still open in the parent, recvmsg would block for good when the child exits
      // without sending; closed, it returns 0 and fd stays -1.
      close(pair[1]);
      int fd = -1;
      char byte;
      Message m(&byte);
      if (child > 0 && recvmsg(pair[0], &m.msg, 0) == 1) {
        struct cmsghdr* c = CMSG_FIRSTHDR(&m.msg);
        if (c && c->cmsg_type == SCM_RIGHTS) memcpy(&fd, CMSG_DATA(c), sizeof(int));
      }
      close(pair[0]);
      // Reaps the child, so that repeated tries leave no zombies; its exit status is not looked
      // at.
      if (child > 0) waitpid(child, nullptr, 0);
      return fd;
    }

  }

  std::string channelPath(pid_t pid) { return zortest::MuiClient::socketPathFor(pid, viewerUid()); }

  std::unique_ptr<zortest::MuiClient> channelTo(Process& viewer) {
    std::unique_ptr<zortest::MuiClient> client;
    // A viewer still starting, or one busy on a loaded machine, may not
    // have its channel ready for the first try.
    pollUntil([&] {
      client.reset(new zortest::MuiClient(connectAsViewer(channelPath(viewer.pid))));
      return client->connected();
    });
    // Set only after the polling, so failed tries do not fail the test. The callback refers to
    // viewer, which must outlive it.
    client->onClosed = [&viewer] {
      ADD_FAILURE() << "the viewer's test channel closed or left a command unanswered"
                    << viewer.outputOnce();
    };
    return client;
  }

  std::string stateValue(zortest::MuiClient& channel, const std::string& element,
                         const std::string& key) {
    // The leading newline lets the first line match like the others, and the space after the key
    // keeps "pos" from matching a longer key. For "pos 3,4" the match is at 0, the value starts at
    // 5 and "3,4" is returned.
    std::string s = "\n" + channel.command("state " + element);
    size_t at = s.find("\n" + key + " ");
    if (at == std::string::npos) return "<none>";
    at += key.size() + 2;
    return s.substr(at, s.find('\n', at) - at);
  }

  std::pair<int, int> statePair(zortest::MuiClient& channel, const std::string& element,
                                const std::string& key) {
    std::string value = stateValue(channel, element, key);
    int first = 0, second = 0;
    if (sscanf(value.c_str(), "%d,%d", &first, &second) != 2) return {-1, -1};
    return {first, second};
  }

  zortest::Rect placeOf(zortest::MuiClient& channel, const std::string& address) {
    zortest::Rect r;
    // Each round asks for the prefix that ends before the next dot: "messagebox.main.buttons" adds
    // the positions of "messagebox.main" and "messagebox.main.buttons", but not the dialog's own.
    for (size_t dot = address.find('.'); dot != std::string::npos; dot = address.find('.', dot + 1)) {
      std::pair<int, int> pos = statePair(channel, address.substr(0, address.find('.', dot + 1)), "pos");
      r.x += pos.first;
      r.y += pos.second;
    }
    std::pair<int, int> size = statePair(channel, address, "size");
    r.w = size.first;
    r.h = size.second;
    return r;
  }

  std::string findElement(zortest::MuiClient& channel, const std::string& dialog,
                          const std::string& leaf) {
    std::istringstream lines(channel.command("list " + dialog));
    for (std::string line; std::getline(lines, line);) {
      std::string path = line.substr(0, line.find(' '));
      size_t dot = path.rfind('.');
      // Only the last part of the path is compared, and the first match in the list wins.
      if (path.substr(dot == std::string::npos ? 0 : dot + 1) == leaf) return dialog + "." + path;
    }
    return "";
  }

  namespace {
    // Every call sends a fresh query; the function keeps a reference, so the channel must outlive
    // it.
    std::function<zortest::ViewerProgress()> viewerSide(zortest::MuiClient& channel) {
      return [&channel] { return zortest::ViewerProgress(channel.command("query session")); };
    }

    std::function<zortest::ScriptedServer::Progress()> serverSide(const ServerProcess& server) {
      return [&server] { return server.progress(); };
    }

    bool poll(const std::function<bool()>& done) { return pollUntil(done); }
  }

  ::testing::AssertionResult caughtUp(zortest::MuiClient& channel, const ServerProcess& server) {
    return zortest::caughtUp(viewerSide(channel), serverSide(server), poll);
  }

  ::testing::AssertionResult goesOn(zortest::MuiClient& channel, const ServerProcess& server) {
    ::testing::AssertionResult result = zortest::goesOn(viewerSide(channel), serverSide(server), poll);
    if (!result) result << "; the server's record:\n" << server.record();
    return result;
  }

}
