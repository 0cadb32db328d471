#include "lib2/http/HttpHeaderParser.h"

#include "lib2/http/HttpError.h"
#include "lib1/rdr/Exception.h"
#include "tests/lib1/rdr/ScriptedInStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

  // The status of a response head, or the HTTP error it gives (as minus
  // its status).
  int statusOf(const std::string& head) {
    ScriptedInStream in(4096);
    in.feed(head);
    in.setEnded();
    http::HttpResponseHeaderParser parser(in);
    try {
      parser.readHeaders();
      return parser.status;
    } catch (http::HttpError& e) {
      return -e.status;
    }
  }

  std::string headerLines(int n) {
    std::string lines;
    for (int i = 0; i < n; i++) lines += "X-" + std::to_string(i) + ": v\r\n";
    return lines;
  }

}

TEST(HttpHeaderParser, ResponseHeadsAndLimits) {
  struct Case {
    std::string head;
    int result;
  } cases[] = {
    {"HTTP/1.1 200 Connection established\r\n\r\n", 200},
    {"HTTP/1.0 407 \r\n\r\n", 407},
    {"HTTP/1.1 200\r\n\r\n", -400},
    {"HTTP/1.1 99 x\r\n\r\n", -400},
    {"HTTP/1.1 1000 x\r\n\r\n", -400},
    {" 200 x\r\n\r\n", -400},
    {"HTTP/1.1 2x0 x\r\n\r\n", -400},
    {"HTTP/1.1 200 OK\r\n" + headerLines(499) + "\r\n", 200},
    {"HTTP/1.1 200 OK\r\n" + headerLines(500) + "\r\n", -400},
    {"HTTP/1.1 200 OK\r\nX: " + std::string(1019, 'a') + "\r\n\r\n", 200},
    {"HTTP/1.1 200 OK\r\nX: " + std::string(1021, 'a') + "\r\n\r\n", -400},
    {"HTTP/1.1 200 OK\r\nX: a" + std::string(1, '\0') + "b\r\n\r\n", -400},
    {"HTTP/1.1 200 OK\r\nX: a\r\n continued\r\n\r\n", -400},
    {"HTTP/1.1 200 OK\r\nno colon\r\n\r\n", -400},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, statusOf(c.head)) << c.head.substr(0, 40);
}

TEST(HttpHeaderParser, ValuesAndResumingAfterEachByte) {
  std::string head =
    "HTTP/1.1 407 Proxy Authentication Required\r\nX: a\r\nProxy-Authenticate: Basic realm=\"x\"\r\n"
    "x: b\r\n\r\ntunnel";
  ScriptedInStream in(2048);
  http::HttpResponseHeaderParser parser(in);
  bool done = false;
  for (char c : head) {
    in.feed(std::string(1, c));
    try {
      parser.readHeaders();
      done = true;
      break;
    } catch (rdr::BlockException&) {
    }
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(407, parser.status);
  EXPECT_STREQ("HTTP/1.1", parser.version);
  EXPECT_STREQ(" Basic realm=\"x\"", parser.getHeader("proxy-authenticate"));
  EXPECT_STREQ(" b, a", parser.getHeader("X"));
  EXPECT_EQ(nullptr, parser.getHeader("Content-Length"));
}

TEST(HttpHeaderParser, RequestHead) {
  ScriptedInStream in(2048);
  in.feed("CONNECT server.example:5900 HTTP/1.1\r\nHost: server.example:5900\r\n\r\n");
  http::HttpRequestHeaderParser parser(in);
  parser.readHeaders();
  EXPECT_STREQ("CONNECT", parser.method);
  EXPECT_STREQ("server.example:5900", parser.uri);
  EXPECT_STREQ("HTTP/1.1", parser.version);

  ScriptedInStream bad(2048);
  bad.feed("GET/\r\n\r\n");
  http::HttpRequestHeaderParser badParser(bad);
  EXPECT_THROW(badParser.readHeaders(), http::HttpError);
}

TEST(HttpHeaderParser, Tokens) {
  const char* cursor = " keep-alive, close";
  EXPECT_STREQ("keep-alive", http::nextToken(cursor).get());
  EXPECT_STREQ("close", http::nextToken(cursor).get());
  EXPECT_TRUE(http::nextToken(cursor).isNull());

  cursor = "Keep-Alive2";
  EXPECT_STREQ("Keep-Alive2", http::nextToken(cursor).get());
  cursor = "a,\r\n b";
  EXPECT_STREQ("a", http::nextToken(cursor).get());
  EXPECT_STREQ("b", http::nextToken(cursor).get());

  struct Bad {
    const char* text;
    const char* message;
  } bad[] = {
    {"a(b", "sep/CTRL in token"},
    {"a\rb", "CR in field must introduce LWS"},
    {"\r\nb", "parse error: SP|HT must follow CRLF in LWS"},
  };
  for (const Bad& b : bad) {
    cursor = b.text;
    try {
      http::nextToken(cursor);
      ADD_FAILURE() << b.text;
    } catch (plat::Exception& e) {
      EXPECT_STREQ(b.message, e.str());
    }
  }
}
