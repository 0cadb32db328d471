/*
 * Gives an authentication method access to its connection's protocol object: the input stream is
 * looked up once at construction, the writer at each call.
 */
#include "libs/rfb/CAuth.h"

#include "libs/rfb/CConnection.h"
#include "libs/rfb/CProto.h"

namespace rfb {

  CAuth::CAuth(int method, CConnection* connection)
    : Auth(method), conn(connection),
      is(connection && connection->proto() ? connection->proto()->inStream() : nullptr) {}

  void CAuth::complete() {
    proto()->authDone();
  }

  CMsgWriter* CAuth::writer() {
    return proto()->writer();
  }

  CProto* CAuth::proto() {
    return conn->proto();
  }

}
