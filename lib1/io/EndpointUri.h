#ifndef LIB1_IO_ENDPOINTURI_H
#define LIB1_IO_ENDPOINTURI_H

#include "lib1/plat/String.h"

#include <map>

namespace io {

  // [scheme://][user[:password]@]host[/path][?query][#fragment], where host
  // is an endpoint text. The user information runs to the text's last '@'
  // and its first ':' ends the user, so a password may hold any character
  // ('@', ':', '/'...) as typed. Absent parts are null; path is "" when the
  // text has none. User and password are %-decoded; path, query and
  // fragment are kept as written. Throws EndpointInvalid.
  class EndpointUri {
  public:
    explicit EndpointUri(const char* text);
    // The password is wiped.
    ~EndpointUri();

    plat::String scheme;
    plat::String user;
    plat::String password;
    plat::String host;
    plat::String path;
    plat::String query;
    plat::String fragment;
  };

  // The name=value pairs of a query separated by '&' or ';', %-decoded with
  // '+' as a space; each name at most once. Throws EndpointInvalid.
  class UriQueryMap : public std::map<plat::String, plat::String, plat::StrLess> {
  public:
    explicit UriQueryMap(const char* query);
  };

  // Where the user information ("user[:password]", before its '@') and the
  // password of a URI text lie by the parser's rule, as written (escapes
  // included): bytes start to start + length. False when the text has
  // none (for the password: or an empty one).
  bool findUriUserInfo(const char* text, size_t& start, size_t& length);
  bool findUriPassword(const char* text, size_t& start, size_t& length);
  // The length of a URI text's scheme, before its "://"; false when it
  // has none.
  bool findUriScheme(const char* text, size_t& length);

  plat::String uriEncode(const char* text);
  plat::String uriDecode(const char* text, bool plusIsSpace);

  // "/path" (one leading '/'), followed by "?query" when a query is given.
  plat::String uriPathAndQuery(const char* path, const char* query = nullptr);

}

#endif
