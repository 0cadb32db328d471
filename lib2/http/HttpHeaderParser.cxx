/*
 * Parses HTTP start lines and header lines read from a stream, and splits header values into
 * tokens. readHeaders drives the reading: the first line goes to the subclass's parseFirstLine,
 * later ones to addHeader until an empty line ends the block. linesRead and the stream's
 * checkpoint advance together once a line is stored, so a repeated call neither loses a header nor
 * adds it twice. skipLws and nextToken work on text already in memory and report bad syntax as
 * plat::Exception, not as HttpError.
 */
#include "lib2/http/HttpHeaderParser.h"

#include "lib2/http/HttpError.h"
#include "lib1/plat/DString.h"
#include "lib1/rdr/InStream.h"

#include <cstdlib>
#include <cstring>

namespace {

  const int lineSize = 1024;
  const int maxLines = 500;

  // Copies the text up to the first space into a field of size bytes, at
  // most size - 1 of them; the cursor moves past the space. False when
  // there is no space.
  bool takeWord(const char*& cursor, char* field, size_t size) {
    const char* space = strchr(cursor, ' ');
    if (!space) return false;
    size_t n = static_cast<size_t>(space - cursor);
    if (n > size - 1) n = size - 1;
    memcpy(field, cursor, n);
    field[n] = 0;
    cursor = space + 1;
    return true;
  }

  // strchr also finds the terminating NUL, so this is true for c == 0 as well.
  bool isSeparator(char c) { return strchr("()<>@,;:\\/[]?={} \t\"", c) != nullptr; }

  bool isControl(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 1 && u <= 31) || u == 127;
  }

}

namespace http {

  HttpHeaderParser::HttpHeaderParser(rdr::InStream& in_) : in(in_) {}

  int HttpHeaderParser::readLine(char* buffer, int size) {
    int n = in.readLine(buffer, size);
    // The parsing below uses C string functions, which would stop at an embedded NUL and silently
    // ignore the rest of the line.
    if (n >= size || memchr(buffer, 0, n)) throw HttpError(400);
    return n;
  }

  void HttpHeaderParser::readHeaders() {
    char line[lineSize];
    if (linesRead == 0) {
      readLine(line, sizeof(line));
      if (!parseFirstLine(line)) throw HttpError(400);
      in.setCheckpoint();
      linesRead++;
    }
    while (linesRead <= maxLines) {
      if (readLine(line, sizeof(line)) == 0) return;
      addHeader(line);
      in.setCheckpoint();
      linesRead++;
    }
    throw HttpError(400);
  }

  void HttpHeaderParser::addHeader(const char* line) {
    const char* colon = strchr(line, ':');
    if (!colon || line[0] == ' ' || line[0] == '\t') throw HttpError(400);
    plat::String name = plat::strDup(line, static_cast<int>(colon - line));
    const char* value = colon + 1;
    Headers::iterator it = headers.find(name.get());
    if (it == headers.end()) {
      headers[std::move(name)] = plat::String(value);
      return;
    }
    // The old value is formatted into the new text before it is replaced. "X: a" followed by "X:
    // b" stores " b, a".
    it->second = plat::DString(plat::DString::Fmt(), "%s,%s", value, it->second.get()).release();
  }

  const char* HttpHeaderParser::getHeader(const char* name) const {
    Headers::const_iterator it = headers.find(name);
    return it == headers.end() ? nullptr : it->second.get();
  }

  bool HttpResponseHeaderParser::parseFirstLine(const char* line) {
    const char* cursor = line;
    if (!takeWord(cursor, version, sizeof(version)) || !version[0]) return false;
    // For "HTTP/1.1 200 OK" the cursor is now at "200 OK" and the word is "200". The space after
    // the code is required even when no phrase follows. status keeps its old value on failure.
    const char* space = strchr(cursor, ' ');
    if (!space || space == cursor) return false;
    plat::String word = plat::strDup(cursor, static_cast<int>(space - cursor));
    int value;
    if (!plat::parseInt(&value, word, 10) || value < 100 || value > 999) return false;
    status = value;
    return true;
  }

  bool HttpRequestHeaderParser::parseFirstLine(const char* line) {
    const char* cursor = line;
    if (!takeWord(cursor, method, sizeof(method))) return false;
    if (!takeWord(cursor, uri, sizeof(uri))) return false;
    plat::strCopy(version, cursor, sizeof(version));
    return true;
  }

  bool skipLws(const char*& cursor) {
    const char* start = cursor;
    if (cursor[0] == '\r' && cursor[1] == '\n') {
      cursor += 2;
      if (*cursor != ' ' && *cursor != '\t')
        throw plat::Exception("parse error: SP|HT must follow CRLF in LWS");
    }
    while (*cursor == ' ' || *cursor == '\t') cursor++;
    return cursor != start;
  }

  plat::String nextToken(const char*& cursor) {
    // Runs of blanks and commas count as one gap, so empty list elements are passed over: ", ,a"
    // yields "a".
    while (skipLws(cursor) || *cursor == ',') {
      if (*cursor == ',') cursor++;
    }
    if (!*cursor) return plat::String();
    const char* start = cursor;
    while (*cursor && !isSeparator(*cursor) && !isControl(*cursor)) cursor++;
    plat::String token = plat::strDup(start, static_cast<int>(cursor - start));
    char end = *cursor;
    if (!end || end == ' ' || end == '\t' || end == ',') return token;
    if (end == '\r') {
      // Looks ahead on a copy, so the cursor stays at the CR and the next call skips the white
      // space.
      const char* after = cursor;
      if (skipLws(after)) return token;
      throw plat::Exception("CR in field must introduce LWS");
    }
    throw plat::Exception("sep/CTRL in token");
  }

}
