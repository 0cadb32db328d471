/*
 * Opens a connection through a SOCKS5 proxy by stepping through the handshake as a small state
 * machine. startHandshake sends the greeting, and processHandshake then runs whichever step state
 * points at. The usual path is methodReply, then sendCredentials and credentialsReply if the proxy
 * wants a password, then connectReply, which opens the tunnel. When credentials are still unknown
 * the machine parks in waitForCredentials until passwordEntered moves it on. Each step must store
 * its successor in state before it returns true.
 */
#include "lib1/io/Socks5Connector.h"

#include "lib1/io/IpInfo.h"
#include "lib1/io/Messages.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Messages.h"
#include "lib1/rdr/Exception.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"

#include <cstring>

namespace {

  // Only the side effect matters: registerTranslations runs during static initialisation, and the
  // comma expression then yields true.
  const bool registered = (io::registerTranslations(), true);

  // Two version bytes are in play: Version opens the greeting, the connect request and their
  // replies, AuthVersion only the credentials message and its reply.
  enum : uint8_t {
    Version = 0x05,
    AuthVersion = 0x01,
    MethodNone = 0x00,
    MethodUserPass = 0x02,
    CommandConnect = 0x01,
    AddrIpv4 = 0x01,
    AddrDomain = 0x03,
    AddrIpv6 = 0x04,
  };

  plat::String plainType(const char* proxyName) {
    return plat::DString(plat::DString::Fmt(), "SOCKS5 proxy %s", proxyName).release();
  }

  plat::String translatedType(const char* proxyName) {
    return plat::formatStrings(PLAT_RAW_TEXT("io_socks5_connection_type"), {proxyName});
  }

  // Whether the target is an address, which goes out as its bytes.
  bool numericTarget(const char* host, int port, io::IpInfo& address) {
    // A throw from parseNumeric means "not an address" here rather than an error; address then
    // keeps its default value, as the assignment never happens.
    try {
      address = io::IpInfo::parseNumeric(host, port);
      return true;
    } catch (plat::Exception&) {
      return false;
    }
  }

}

namespace io {

  Socks5Connector::Socks5Connector(const char* host, int port, const char* name, Io* proxyIo_,
                                   ProxyPasswdPrompt* prompt_)
    : ProxyTcpConnector(host, port, name, plainType(name), translatedType(name), proxyIo_,
                        prompt_),
      state(&Socks5Connector::methodReply) {}

  void Socks5Connector::startHandshake() {
    // Nothing goes out for a name the proxy would take for another host,
    // one cut to the 255 bytes of its one-byte length among them.
    IpInfo address;
    if (!numericTarget(targetHost, targetPort, address)) checkTargetName(255);
    // The password method is offered as soon as a prompt exists, since the user is asked only if
    // the proxy picks that method.
    if (prompt || (!user.isNull() && !password.isNull())) {
      const uint8_t greeting[] = {Version, 2, MethodUserPass, MethodNone};
      out->writeBytes(greeting, sizeof(greeting));
    } else {
      const uint8_t greeting[] = {Version, 1, MethodNone};
      out->writeBytes(greeting, sizeof(greeting));
    }
    out->flush();
    state = &Socks5Connector::methodReply;
  }

  bool Socks5Connector::processHandshake() { return runState(this, state); }

  bool Socks5Connector::methodReply() {
    uint8_t version = in->readU8();
    uint8_t method = in->readU8();
    if (version != Version) throwError(ProxyError::BadProtocol);
    in->setCheckpoint();
    if (method == MethodNone) {
      sendConnectRequest();
      state = &Socks5Connector::connectReply;
      return true;
    }
    if (method != MethodUserPass) throwError(ProxyError::AuthenticationUnsupported);
    if (!user.isNull() && !password.isNull()) {
      state = &Socks5Connector::sendCredentials;
      return true;
    }
    if (!prompt)
      throwError(ProxyError::AuthenticationRequired,
                 "UserPass authentication selected by proxy but no password supplied");
    // This must be set before the prompt is called: the prompt may answer at once through
    // passwordEntered, whose sendCredentials state would otherwise be overwritten. The test after
    // the call detects that case.
    state = &Socks5Connector::waitForCredentials;
    prompt->getUserPasswd(true, true, proxyName, this);
    if (state != &Socks5Connector::waitForCredentials) return true;
    // Bytes already buffered bring no readable event of their own.
    if (in->avail()) markProxyReadable();
    return false;
  }

  // All checks come before the first write, so a refused user or password leaves no half-sent
  // message. A 3-byte user and a 6-byte password make 12 bytes: version, length, 3, length, 6.
  bool Socks5Connector::sendCredentials() {
    if (user.isNull() || !*user.get())
      throwError(ProxyError::AuthenticationFailed, "Username not provided");
    if (password.isNull() || !*password.get())
      throwError(ProxyError::AuthenticationFailed, "Password not provided");
    // Each goes with a one-byte length: a longer one cut short would be
    // another user or password, refused for reasons nobody could see.
    if (strlen(user.get()) > 255)
      throwError(ProxyError::AuthenticationFailed, "Username longer than 255 bytes");
    if (strlen(password.get()) > 255)
      throwError(ProxyError::AuthenticationFailed, "Password longer than 255 bytes");
    out->writeU8(AuthVersion);
    out->writeString8(user);
    out->writeString8(password);
    out->flush();
    // The credentials are dropped as soon as they are written, as no later step reads them.
    setUserPasswd(nullptr, nullptr);
    state = &Socks5Connector::credentialsReply;
    return true;
  }

  // It is our turn to speak while the user is being asked, so any byte from the proxy here breaks
  // the protocol and ends the attempt.
  bool Socks5Connector::waitForCredentials() {
    in->readU8();
    throw plat::Exception("unexpected data");
  }

  bool Socks5Connector::credentialsReply() {
    uint8_t version = in->readU8();
    uint8_t status = in->readU8();
    if (version != AuthVersion) throwError(ProxyError::BadProtocol);
    if (status != 0) throwError(ProxyError::AuthenticationFailed);
    sendConnectRequest();
    state = &Socks5Connector::connectReply;
    return true;
  }

  bool Socks5Connector::connectReply() {
    uint8_t version = in->readU8();
    uint8_t reply = in->readU8();
    if (version != Version) throwError(ProxyError::BadProtocol);
    // The cases have no break after throwError and rely on it not returning.
    switch (reply) {
    case 0x00:
      break;
    case 0x02: case 0x08:
      throwError(ProxyError::ConnectDenied);
    case 0x03: case 0x04: case 0x05: case 0x06:
      throwError(ProxyError::ConnectFailed);
    default:
      throwError(ProxyError::BadProtocol);
    }
    // The bound address is of no use here but has to be consumed, or its bytes would be taken for
    // tunnelled data. With IPv4 the reply is 2 + 1 + 1 + 4 + 2 = 10 bytes, with IPv6 22.
    in->skip(1);
    uint8_t type = in->readU8();
    if (type == AddrIpv4)
      in->skip(4);
    else if (type == AddrIpv6)
      in->skip(16);
    else
      throwError(ProxyError::BadProtocol);
    in->skip(2);
    in->setCheckpoint();
    openTunnel();
    return false;
  }

  // An IPv4 target gives 3 + 1 + 4 + 2 = 10 bytes; an 11-byte name gives 3 + 1 + 1 + 11 + 2 = 18,
  // the extra one being its length.
  void Socks5Connector::sendConnectRequest() {
    IpInfo address;
    bool numeric = numericTarget(targetHost, targetPort, address);
    const uint8_t head[] = {Version, CommandConnect, 0};
    out->writeBytes(head, sizeof(head));
    if (numeric) {
      int length = 0;
      const unsigned char* bytes = address.rawAddress(&length);
      out->writeU8(length == 4 ? AddrIpv4 : AddrIpv6);
      out->writeBytes(bytes, length);
    } else {
      out->writeU8(AddrDomain);
      out->writeString8(targetHost);
    }
    out->writeU16(static_cast<uint16_t>(targetPort));
    out->flush();
  }

  // The proxy is silent until it gets the credentials, so no readable event would come;
  // markProxyReadable makes the handshake run again.
  void Socks5Connector::passwordEntered(const char* u, const char* p) {
    prompt = nullptr;
    setUserPasswd(u, p);
    state = &Socks5Connector::sendCredentials;
    markProxyReadable();
  }

}
