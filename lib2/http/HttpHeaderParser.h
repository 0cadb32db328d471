#ifndef LIB2_HTTP_HTTPHEADERPARSER_H
#define LIB2_HTTP_HTTPHEADERPARSER_H

#include "lib1/plat/String.h"

#include <map>

namespace rdr { class InStream; }

namespace http {

  // Reads one HTTP header block from a stream, restartably: the lines read
  // so far stay here and the stream's checkpoint follows each line, so a
  // call ended by a lack of data resumes at the incomplete line. Lines
  // longer than 1023 bytes, NUL bytes, folded lines and more than 499
  // header lines are the error 400.
  class HttpHeaderParser {
  public:
    typedef std::map<plat::String, plat::String, plat::StrCaseLess> Headers;

    explicit HttpHeaderParser(rdr::InStream& in);
    virtual ~HttpHeaderParser() {}

    void readHeaders();
    // The value (leading blanks kept) of a header, or null; a repeated
    // header holds "<newest>,<older>".
    const char* getHeader(const char* name) const;
    const Headers& getHeaders() const { return headers; }

  protected:
    virtual bool parseFirstLine(const char* line) = 0;
    virtual void addHeader(const char* line);
    virtual int readLine(char* buffer, int size);

  private:
    rdr::InStream& in;
    int linesRead = 0;
    Headers headers;
  };

  class HttpResponseHeaderParser : public HttpHeaderParser {
  public:
    explicit HttpResponseHeaderParser(rdr::InStream& in) : HttpHeaderParser(in) {}

    char version[10] = "";
    int status = -1;

  protected:
    bool parseFirstLine(const char* line) override;
  };

  class HttpRequestHeaderParser : public HttpHeaderParser {
  public:
    explicit HttpRequestHeaderParser(rdr::InStream& in) : HttpHeaderParser(in) {}

    char method[16] = "";
    char uri[512] = "";
    char version[10] = "";

  protected:
    bool parseFirstLine(const char* line) override;
  };

  // Skips linear white space (a CR LF must be followed by a blank) and
  // returns whether anything was skipped.
  bool skipLws(const char*& cursor);
  // The next token of a comma-separated header value, or null at the end.
  plat::String nextToken(const char*& cursor);

}

#endif
