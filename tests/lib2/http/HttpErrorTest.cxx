#include "lib2/http/HttpError.h"

#include "lib1/io/FdIo.h"
#include "lib1/io/FdSelectManager.h"
#include "lib1/io/SocketUtil.h"

#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

TEST(HttpError, StatusTexts) {
  EXPECT_STREQ("Proxy Authentication Required", http::reasonPhrase(407));
  EXPECT_STREQ("Unknown Error", http::reasonPhrase(306));
  EXPECT_STREQ("Unknown Error", http::reasonPhrase(418));
  http::HttpError e(404);
  EXPECT_STREQ("HTTP status 404 (Not Found)", e.str());
  EXPECT_STREQ("HttpStatus404", e.typeName());
}

TEST(HttpError, ErrorResponseIsCompleteAndCloses) {
  io::FdSelectManager mgr(true);
  int fds[2];
  io::createSocketPair(fds);
  struct Handler : io::IoHandler {
    void ioReadable(io::Io*) override {}
    void ioShutdown(io::Io*) override { shutDown = true; }
    bool shutDown = false;
  } handler;
  io::FdIo* io = new io::FdIo(fds[0], true);
  io->setHandler(&handler, false);
  http::writeErrorResponse(404, io);
  EXPECT_TRUE(zortest::waitUntil([&] { return handler.shutDown; }, [&] { mgr.wait(10); }));

  std::string got;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[1], buf, sizeof(buf))) > 0) got.append(buf, n);
  close(fds[1]);
  std::string body =
    "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\r\n"
    "<HTML><HEAD><TITLE>Not Found</TITLE></HEAD>\r\n<BODY><H1>Not Found</H1></BODY></HTML>";
  EXPECT_EQ("HTTP/1.1 404 Not Found\r\nConnection: close\r\nCache-Control: no-cache\r\n"
            "Content-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
            got);
}
