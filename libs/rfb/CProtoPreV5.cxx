/*
 * Runs the security stage used before RFB 5, from the server's list of types to the final result.
 * The member secStep holds the next step: read the types and choose one, let the chosen security
 * object exchange its messages, then read the result. The stage ends with authSuccess or with
 * closeByPeer and the server's reason. secStep is then null, and running the stage again is a
 * fatal error.
 */
#include "libs/rfb/CProtoPreV5.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "libs/rfb/CConnCallback.h"
#include "libs/rfb/CConnection.h"
#include "libs/rfb/CSecTypeFactory.h"
#include "libs/rfb/Messages.h"
#include "libs/rfb/ProtocolError.h"
#include "libs/rfb/SecTypes.h"

#include <cstring>

namespace rfb {

  static plat::LogWriter vlog("CProtoPreV5");
  // The comma expression calls initMessages during static initialisation; the true only gives the
  // constant a value.
  static const bool messagesRegistered = (initMessages(), true);

  NoMatchingSecTypes::NoMatchingSecTypes()
    : ConnClose(LOC_TRANSLATE("rfb_cprotoprev5_nomatchingsectypes"), "NoMatchingSecTypes", 1,
                LOC_TRANSLATE("rfb_cprotoprev5_nomatchingsectypes")) {}

  CProtoPreV5::CProtoPreV5(CConnection* conn)
    : CProto(conn, conn->getInStream()), secStep(&CProtoPreV5::readSecTypes), factory(nullptr),
      clientOrder(false) {
    CConnCallback* cb = conn->ccallback();
    if (cb) factory = cb->getSecTypeFactory(conn);
    // A null callback also leaves factory null, so this one check covers both cases before cb is
    // used below.
    if (!factory) plat::fatalError(plat::AssertionFail("sf", __FILE__, __LINE__));
    cb->getSecTypes(conn, clientTypes, clientOrder);
  }

  CProtoPreV5::~CProtoPreV5() {}

  bool CProtoPreV5::processSecurityMsg() {
    if (!secStep) plat::fatalError(plat::AssertionFail("stateFn", __FILE__, __LINE__));
    // The step may switch the reader to the framed stream; the checkpoint
    // belongs to the stream the step read from.
    rdr::InStream* in = is;
    if (!(this->*secStep)()) return false;
    in->setCheckpoint();
    return true;
  }

  bool CProtoPreV5::offered(int id) {
    return id >= 0 && serverTypes.contains(static_cast<uint32_t>(id));
  }

  bool CProtoPreV5::readSecTypes() {
    vlog.debug("processing security types message");
    bool v33 = cconn->isVersion(3, 3);
    // In version 3.3 the server decides and sends a single 32-bit type; later versions send a
    // count byte and then one byte per type.
    int count = v33 ? 1 : is->readU8();
    // A count of 0, like type 0 in version 3.3, means the server refused the connection and a
    // reason text follows.
    if (count == 0) {
      secStep = &CProtoPreV5::readFailureReason;
      return true;
    }
    IdList types;
    for (int i = 0; i < count; i++) {
      uint32_t type = v33 ? is->readU32() : is->readU8();
      if (v33 && type == 0) {
        secStep = &CProtoPreV5::readFailureReason;
        return true;
      }
      types.add(type);
    }
    serverTypes = types;
    for (uint32_t type : serverTypes)
      vlog.debug("Server offers security type %s(%d)", secTypeName(static_cast<int>(type)),
                 static_cast<int>(type));
    // Added again after the others; its place matters only in server order, where chooseSecType
    // takes the first match.
    if (serverTypes.contains(secTypeArd)) {
      serverTypes.remove(secTypeArd);
      serverTypes.add(secTypeArd);
    }

    int chosen = chooseSecType();
    // A version 3.3 server has already decided, so it expects no reply.
    if (!v33) {
      rdr::OutStream* os = cconn->getOutStream();
      os->writeU8(static_cast<uint8_t>(chosen));
      os->flush();
    }
    vlog.info("Choosing security type %s(%d)", secTypeName(chosen), chosen);
    // Destroys any previous security object before the factory makes the new one; assignment alone
    // would do so afterwards.
    secType.reset();
    secType = factory->create(chosen, cconn);
    secStep = &CProtoPreV5::processSecTypeMsg;
    return true;
  }

  // Takes the first type of the preferred list that the other also has. If the server offers 2, 1
  // and the client 1, 2, client order gives 1 and server order gives 2.
  int CProtoPreV5::chooseSecType() {
    const IdList& preferred = clientOrder ? clientTypes : serverTypes;
    const IdList& other = clientOrder ? serverTypes : clientTypes;
    for (uint32_t type : preferred)
      if (other.contains(type)) return static_cast<int>(type);
    throw NoMatchingSecTypes();
  }

  bool CProtoPreV5::processSecTypeMsg() {
    vlog.debug("processing security message");
    if (!secType->processMsg()) return false;
    secStep = &CProtoPreV5::readSecurityResult;
    return true;
  }

  bool CProtoPreV5::readSecurityResult() {
    vlog.debug("processing security result message");
    bool upTo37 = cconn->majorVersion() == 3 && cconn->minorVersion() <= 7;
    // Up to version 3.7 the server sends no result after type None, so reading one here would wait
    // for data that does not come.
    if (upTo37 && secType->id() == secTypeNone) {
      secStep = nullptr;
      cconn->authSuccess();
      return true;
    }
    uint32_t result = is->readU32();
    switch (result) {
    case 0:
      // Cleared first, since the stage is over by the time authSuccess moves the connection on.
      secStep = nullptr;
      cconn->authSuccess();
      return true;
    case 1: vlog.debug("auth failed"); break;
    case 2: vlog.debug("auth failed - too many tries"); break;
    default:
      throw ProtocolError("invalid security result %d from server", static_cast<int>(result));
    }
    // Versions up to 3.7 send no reason with a failure, so a local text stands in; later ones send
    // a string.
    plat::String text = upTo37 ? plat::String(LOC_TRANSLATE("rfb_error_auth_error"))
                               : cconn->readLongString(is, 1024);
    secStep = nullptr;
    cconn->closeByPeer(ConnClose(text, "AuthFailure", 17, text));
    return true;
  }

  bool CProtoPreV5::readFailureReason() {
    plat::String text = cconn->readLongString(is, 1024);
    // Only this exact text from an Apple Remote Desktop server is replaced by a localised message;
    // other reasons are shown as received.
    if (cconn->ard && strcmp(text, "Incompatible Version.") == 0)
      text = plat::String(LOC_TRANSLATE("rfb_cprotoprev5_ard_incompatible_version"));
    secStep = nullptr;
    cconn->closeByPeer(ConnClose(text, "ConnFailed", 17, text));
    return true;
  }

}
