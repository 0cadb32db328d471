/*
 * Opens a tunnel through a proxy by sending a CONNECT request and running the answer through a
 * chain of state methods: newResponse(), readHeaders(), for a 407 authenticate(), then skipBody().
 * A 2xx answer ends in openTunnel(); a 407 leads to another request on the same connection, or to
 * a new connection if the proxy announced a close. A state returns true when the next one can run
 * at once and false when it has to wait or is done. The authorization line stays in
 * pendingAuthorization until a request has carried it.
 */
#include "lib2/http/HttpConnectConnector.h"

#include "lib2/http/HttpError.h"
#include "lib2/http/HttpHeaderParser.h"
#include "lib2/http/Messages.h"
#include "lib2/http/UserAgent.h"
#include "lib1/io/Endpoint.h"
#include "lib1/plat/Base64.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Messages.h"
#include "lib1/plat/Time.h"
#include "lib1/rdr/Exception.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"

#include <cctype>
#include <cstring>
#include <strings.h>
#include <ctime>

namespace {

  const bool registered = (http::registerTranslations(), true);

  const unsigned maxBodyLength = 1000000;

  plat::String plainType(const char* proxyName) {
    return plat::DString(plat::DString::Fmt(), "HTTP CONNECT proxy %s", proxyName).release();
  }

  plat::String translatedType(const char* proxyName) {
    return plat::formatStrings(PLAT_RAW_TEXT("http_httpconnect_connection_type"), {proxyName});
  }

  // Frees a text that held a secret only after overwriting it.
  struct WipedText {
    plat::DString text;
    // This body runs before text is destroyed, and it covers the whole capacity, not just the
    // current length.
    ~WipedText() {
      if (text.buf()) plat::wipe(text.buf(), static_cast<size_t>(text.capacity()));
    }
  };

  int kindOf(int status, bool credentialsSent) {
    switch (status) {
    // A 403 after credentials were sent counts as their rejection, before that as a refusal of the
    // target.
    case 403: return credentialsSent ? io::ProxyError::AuthenticationFailed : io::ProxyError::ConnectDenied;
    case 400: case 405: case 501: case 505: return io::ProxyError::BadProtocol;
    case 404: case 502: case 503: case 504: return io::ProxyError::ConnectFailed;
    default: return io::ProxyError::Unknown;
    }
  }

}

namespace http {

  HttpConnectConnector::HttpConnectConnector(const char* host, int port, const char* name,
                                             io::Io* proxyIo_, io::ProxyPasswdPrompt* prompt_)
    : io::ProxyTcpConnector(host, port, name, plainType(name), translatedType(name), proxyIo_,
                            prompt_) {}

  HttpConnectConnector::~HttpConnectConnector() {
    plat::wipeAndReplace(pendingAuthorization, plat::String());
  }

  void HttpConnectConnector::startHandshake() {
    // The host goes into the request line and a header as it is.
    checkTargetName(0);
    sendRequest();
    state = &HttpConnectConnector::newResponse;
  }

  void HttpConnectConnector::sendRequest() {
    // An IPv6 address needs brackets to set it apart from the port: ::1 with port 443 becomes
    // [::1]:443.
    plat::String host = strchr(targetHost, ':') ? io::bracketHost(targetHost) : plat::String(targetHost);
    struct tm tm;
    plat::utcTime(&tm, plat::now());
    char date[64];
    strftime(date, sizeof(date), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    plat::String agent = userAgent();

    WipedText request;
    request.text.appendFormat(
      "CONNECT %s:%d HTTP/1.1\r\nHost: %s:%d\r\nDate: %s\r\nProxy-Connection: keep-alive\r\n"
      "User-Agent: %s\r\nContent-Length: 0\r\n",
      host.get(), targetPort, host.get(), targetPort, date, agent.get());
    if (!pendingAuthorization.isNull()) request.text.append(pendingAuthorization);
    // pendingAuthorization brings its own line end, so this is the blank line that ends the
    // headers.
    request.text.append("\r\n");
    out->writeBytes(request.text.str(), request.text.length());
    out->flush();
    plat::wipeAndReplace(pendingAuthorization, plat::String());
  }

  bool HttpConnectConnector::processHandshake() {
    try {
      return runState(this, state);
    } catch (HttpError& e) {
      throwError(kindOf(e.status, credentialsSent), e.str());
    }
  }

  int HttpConnectConnector::status() const { return parser ? parser->status : -1; }

  bool HttpConnectConnector::newResponse() {
    parser.reset(new HttpResponseHeaderParser(*in));
    state = &HttpConnectConnector::readHeaders;
    return true;
  }

  bool HttpConnectConnector::readHeaders() {
    parser->readHeaders();
    int s = status();
    if (s == 407)
      state = &HttpConnectConnector::authenticate;
    else if (s >= 200 && s <= 299)
      state = &HttpConnectConnector::skipBody;
    else
      throw HttpError(s);
    return true;
  }

  bool HttpConnectConnector::skipBody() {
    // Zero means that no length has been taken from the headers yet. When the method resumes after
    // running out of data, bodyLength is set and the parsing is skipped.
    if (bodyLength == 0) {
      if (const char* raw = parser->getHeader("Content-Length")) {
        plat::String value(raw);
        plat::trimLeft(value);
        plat::trimRight(value);
        unsigned length;
        // Only plain digits pass: an empty value, a sign or a list such as "5, 5" is refused.
        bool digits = *value.get() && strspn(value, "0123456789") == strlen(value);
        if (!digits || !plat::parseUInt(&length, value, 10) || length > maxBodyLength)
          throw plat::ExceptionFmt("Bad Content-Length header (%s)", raw);
        in->setCheckpoint();
        bodyLength = static_cast<int>(length);
        bodySkipped = 0;
      }
    }
    while (bodySkipped < bodyLength) {
      size_t n = in->skipSome(static_cast<size_t>(bodyLength - bodySkipped), false);
      if (n == 0) return false;
      in->setCheckpoint();
      bodySkipped += static_cast<int>(n);
    }
    in->setCheckpoint();
    bodyLength = 0;
    bodySkipped = 0;
    // The challenge's body had to be consumed first, or its bytes would be taken for the start of
    // the next response.
    if (status() == 407) {
      sendRequest();
      state = &HttpConnectConnector::newResponse;
      return true;
    }
    openTunnel();
    return false;
  }

  bool HttpConnectConnector::authenticate() {
    // The flag is set once the last login on offer has been used, so another 407 is final.
    if (credentialsSent) throwError(io::ProxyError::AuthenticationFailed);
    bool haveCredentials = !user.isNull() && !password.isNull();
    if (!prompt && !haveCredentials) throwError(io::ProxyError::AuthenticationRequired);
    const char* challenge = parser->getHeader("Proxy-Authenticate");
    if (!challenge) throwError(io::ProxyError::BadProtocol);
    plat::String lower(challenge);
    plat::toLower(lower);
    if (!strstr(lower, "basic")) {
      io::ProxyError e(io::ProxyError::AuthenticationUnsupported, proxyName);
      plat::appendFormat(e.message, sizeof(e.message), " [Proxy-Authenticate:%s]", challenge);
      throw e;
    }
    // Set before any credentials are handed over, because passwordEntered() may set the handshake
    // going again. A "close" token below clears it.
    state = &HttpConnectConnector::skipBody;

    if (const char* connection = parser->getHeader("Connection")) {
      const char* cursor = connection;
      while (true) {
        plat::String token = nextToken(cursor);
        if (token.isNull()) break;
        if (strcasecmp(token, "close") == 0 && proxyIo) {
          releaseProxyIo();
          state = nullptr;
        }
      }
    }
    // Must precede passwordEntered(), which turns read interest on again.
    setReadInterest(false);

    if (haveCredentials) {
      plat::String u = std::move(user), p = std::move(password);
      passwordEntered(u, p);
      plat::wipeAndReplace(u, plat::String());
      plat::wipeAndReplace(p, plat::String());
      // While a prompt is left, refused stored credentials are not final. This has to follow
      // passwordEntered(), which sets the flag.
      if (prompt) credentialsSent = false;
    } else {
      io::ProxyPasswdPrompt* asked = prompt;
      // Cleared before the call, so that the prompt is asked at most once.
      prompt = nullptr;
      asked->getUserPasswd(true, true, proxyName, this);
    }
    return false;
  }

  void HttpConnectConnector::passwordEntered(const char* u, const char* p) {
    WipedText joined;
    joined.text.appendFormat("%s:%s", u ? u : "", p ? p : "");
    // User "a" with password "b" gives "a:b", encoded as YTpi; a null part counts as empty.
    plat::String encoded = plat::base64Encode(joined.text.length(),
                                              reinterpret_cast<const unsigned char*>(joined.text.str()), false);
    WipedText line;
    line.text.appendFormat("Proxy-Authorization: Basic %s\r\n", encoded.get());
    plat::wipeAndReplace(encoded, plat::String());
    plat::wipeAndReplace(pendingAuthorization, plat::String(line.text.str()));
    credentialsSent = true;
    if (proxyIo) {
      setReadInterest(true);
      // The rest of the response may have been received already, so the handshake is prompted to
      // go on without waiting for new data.
      markProxyReadable();
      return;
    }
    // The caller may be the prompt rather than the handshake, so a failed reconnect is reported
    // through fail() instead of being thrown.
    try {
      startConnect(receiver);
    } catch (plat::Exception& e) {
      fail(e);
    }
  }

}
