/*
 * Gives HTTP status codes their text, both for the exception that carries a status and for the
 * small HTML page sent as an error response. Both take the text from reasonPhrase(), so a code
 * added to the table shows up in each.
 */
#include "lib2/http/HttpError.h"

#include "lib1/io/Io.h"
#include "lib1/plat/DString.h"
#include "lib1/rdr/OutStream.h"

#include <cstring>

namespace {

  struct Phrase {
    int status;
    const char* text;
  };

  const Phrase phrases[] = {
    {100, "Continue"}, {101, "Switching Protocols"}, {200, "OK"}, {201, "Created"},
    {202, "Accepted"}, {203, "Non-Authoritative Information"}, {204, "No Content"},
    {205, "Reset Content"}, {206, "Partial Content"}, {300, "Multiple Choices"},
    {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"}, {304, "Not Modified"},
    {305, "Use Proxy"}, {307, "Temporary Redirect"}, {400, "Bad Request"},
    {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"}, {404, "Not Found"},
    {405, "Method Not Allowed"}, {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"},
    {410, "Gone"}, {411, "Length Required"}, {412, "Precondition Failed"},
    {413, "Request Entity Too Large"}, {414, "Request-URI Too Long"},
    {415, "Unsupported Media Type"}, {416, "Requested Range Not Satisfiable"},
    {417, "Expectation Failed"}, {500, "Internal Server Error"}, {501, "Not Implemented"},
    {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
  };

}

namespace http {

  HttpError::HttpError(int status_) : status(status_) {
    plat::formatTo256(message, "HTTP status %d (%s)", status, reasonPhrase(status));
    char typeText[32];
    // The longest result, "HttpStatus" with an 11-character number and the final zero, takes 22
    // bytes. Status 404 gives "HttpStatus404".
    snprintf(typeText, sizeof(typeText), "HttpStatus%d", status);
    setType(typeText);
  }

  const char* reasonPhrase(int status) {
    for (const Phrase& p : phrases)
      if (p.status == status) return p.text;
    // The result is never null, so callers can format it directly, and it points to a literal that
    // stays valid.
    return "Unknown Error";
  }

  void writeErrorResponse(int status, io::Io* io) {
    const char* phrase = reasonPhrase(status);
    // Built before the head, because Content-Length needs its size.
    plat::DString body(plat::DString::Fmt(),
                       "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\r\n"
                       "<HTML><HEAD><TITLE>%s</TITLE></HEAD>\r\n<BODY><H1>%s</H1></BODY></HTML>",
                       phrase, phrase);
    bool written = false;
    try {
      rdr::OutStream& out = *io->outStream;
      plat::DString head(plat::DString::Fmt(), "HTTP/1.1 %d %s\r\n", status, phrase);
      out.writeBytes(head.str(), head.length());
      const char* fixed = "Connection: close\r\nCache-Control: no-cache\r\nContent-Type: text/html\r\n";
      out.writeBytes(fixed, strlen(fixed));
      // The second line end closes the header block, so this has to stay the last header.
      plat::DString length(plat::DString::Fmt(), "Content-Length: %d\r\n\r\n", body.length());
      out.writeBytes(length.str(), length.length());
      out.writeBytes(body.str(), body.length());
      out.flush();
      written = true;
    } catch (plat::Exception&) {
    }
    // Runs whether or not the response went out: a plat::Exception from writing is swallowed
    // above, and written tells shutdown() which case it was.
    io->shutdown(written, true);
  }

}
