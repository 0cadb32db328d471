/*
 * Drives the client side of version 5.0 as a state machine over framed messages. startSecurity
 * sends the offer; from then on readMsgType checks each type against secState and sets step_ to
 * the reader of the body. The readers, together with the callbacks cipherReady, verified and
 * authDone, move secState forward. The cipher covers key exchange, key switches and the server's
 * identity, while auth handles one authentication round at a time. Once secState is PostAuth, the
 * connection's own state decides which messages are valid.
 */
#include "libs/rfb/CProtoV5.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/MBuf.h"
#include "lib1/rdr/Exception.h"
#include "lib1/rdr/FramedInStream.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/OutStream.h"
#include "lib2/crypto/RandomStream.h"
#include "libs/rfb/AuthMethodList.h"
#include "libs/rfb/AuthMethods.h"
#include "libs/rfb/CAuth.h"
#include "libs/rfb/CAuthFactory.h"
#include "libs/rfb/CCipher.h"
#include "libs/rfb/CCipherFactory.h"
#include "libs/rfb/CConnCallback.h"
#include "libs/rfb/CConnection.h"
#include "libs/rfb/CipherSuites.h"
#include "libs/rfb/Messages.h"
#include "libs/rfb/ProtocolError.h"

#include <cstring>

namespace rfb {

  static plat::LogWriter vlog("CProtoV5");

  // The comma expression runs initMessages() while this unit's statics are initialised; the bool
  // merely gives it a place to run.
  static const bool messagesRegistered = (initMessages(), true);

  // Indexed by SecState, so the order must match the enum: AuthRequest is 5 and picks the sixth
  // name.
  static const char* const secStateNames[] = {
    "SecInit", "SecExchange", "SecSetKeys", "SecDigest", "SecVerifying", "AuthRequest",
    "AuthExchange", "PostAuth",
  };

  enum {
    msgSelection = 21, msgKeyExchange = 23, msgSetKeys = 22, msgAuthRequest = 6,
    msgAuthChoice = 7, msgAuthData = 24,
  };

  NoMatchingAuthMethods::NoMatchingAuthMethods()
    : ConnClose(LOC_TRANSLATE("rfb_cprotov5_nomatchingauthmethods"), "NoMatchingAuthMethods", 1,
                LOC_TRANSLATE("rfb_cprotov5_nomatchingauthmethods")) {}

  CProtoV5::CProtoV5(CConnection* conn)
    : CProto(conn, nullptr), framed(new rdr::InStreamV4(conn->getInStream())),
      writer_(new CMsgWriterV5(conn, conn->getOutStream())), cipherFactory(nullptr),
      authFactory(nullptr), flags(0), secState(SecInit) {
    is = framed.get();
    useFramedMessages(framed.get(), step(&CProtoV5::readMsgType));
    memset(clientRandom, 0, sizeof(clientRandom));
    CConnCallback* cb = conn->ccallback();
    if (cb) {
      cipherFactory = cb->getCipherFactory(conn);
      authFactory = cb->getAuthFactory(conn);
    }
    // A cipher factory is mandatory. A missing authFactory is tolerated until readAuthRequest has
    // to create a method.
    if (!cipherFactory) plat::fatalError(plat::AssertionFail("cf", __FILE__, __LINE__));
  }

  CProtoV5::~CProtoV5() {
    // A pending check holds a pointer to this object, so it is cancelled first, while the cipher
    // that owns the way to the verifier still exists.
    if (secState == SecVerifying && cipher && cipher->secVerifier())
      cipher->secVerifier()->cancel(this);
    auth.reset();
    cipher.reset();
    writer_.reset();
    framed.reset();
  }

  // Sends the client's random, suites, flags and parameters. They stay in members because
  // readSelection checks the server's choice against the suites and puts the offer into the
  // transcript. With no callback or no suites the connection closes before anything is sent.
  void CProtoV5::startSecurity() {
    CConnCallback* cb = cconn->ccallback();
    suites.clear();
    authMethods.clear();
    if (cb) {
      cb->getCipherSuites(cconn, suites, flags);
      cb->getAuthMethods(cconn, authMethods);
    }
    if (suites.empty()) {
      const char* text = LOC_TRANSLATE("rfb_cprotov5_no_ciphers");
      throw ConnClose(text, "NoCipherSuites", 1, text);
    }
    for (uint32_t id : suites)
      vlog.debug("Requesting cipher suite %s [0x%04x]", cipherSuiteName(id), id);
    cipherFactory->addSuiteParams(conn, suites, params);
    {
      crypto::RandomStream random;
      crypto::RandomStream::readRandom(random, clientRandom, sizeof(clientRandom));
    }
    writer_->startMsg(msgSelection);
    rdr::OutStream* os = writer_->outStream();
    os->writeBytes(clientRandom, sizeof(clientRandom));
    suites.write(*os);
    os->writeU8(flags);
    params.write(*os);
    writer_->endMsg(true);
  }

  void CProtoV5::invalidType(const char* suffix) {
    throw ProtocolError("invalid %s%s message type %d", secStateNames[secState], suffix,
                        msgType);
  }

  // The order of the tests matters. After a key switch nothing but the digest may follow, not even
  // close or sync; then come the types valid in several states, and last the one type that belongs
  // to the current state. Type 6 during AuthExchange, for example, ends as "invalid AuthExchange
  // message type 6".
  bool CProtoV5::readMsgType() {
    msgType = is->readU16();
    // inputHeld() stops reading while the identity is judged, so arriving here in that state is a
    // program error and not a protocol error.
    if (secState == SecVerifying)
      plat::fatalError(plat::AssertionFail("secState != SecVerifying", __FILE__, __LINE__));
    if (cipher && cipher->cipherCore().peerSwitched()) {
      if (msgType != msgSetKeys) invalidType("/SecDigest");
      step_ = step(&CProtoV5::readDigest);
      return true;
    }
    if (msgType == 19 || msgType == 20) {
      step_ = msgType == 19 ? step(&CProtoV5::readClose) : step(&CProtoV5::readSync);
      return true;
    }
    // Relies on the enum order: key messages are valid from SecSetKeys on, including renegotiation
    // after authentication.
    if (msgType == msgSetKeys && secState >= SecSetKeys) {
      step_ = step(&CProtoV5::readKeyNegotiation);
      return true;
    }
    switch (secState) {
    case SecInit:
      if (msgType != msgSelection) break;
      step_ = step(&CProtoV5::readSelection);
      return true;
    case SecExchange:
      if (msgType != msgKeyExchange) break;
      step_ = step(&CProtoV5::readKeyExchange);
      return true;
    case AuthRequest:
      if (msgType != msgAuthRequest) break;
      step_ = step(&CProtoV5::readAuthRequest);
      return true;
    case AuthExchange:
      if (msgType != msgAuthData) break;
      step_ = step(&CProtoV5::readAuthMsg);
      return true;
    case PostAuth:
      dispatchPostAuth();
      return true;
    default:
      break;
    }
    invalidType("");
  }

  void CProtoV5::dispatchPostAuth() {
    if (msgType == 17 || msgType == 18) {
      step_ = msgType == 17 ? step(&CProtoV5::readExtEnable) : step(&CProtoV5::readExtMsg);
      return;
    }
    switch (cconn->state()) {
    case CConnection::stateInitExts:
      // invalidType() does not return, so this case cannot fall into the next.
      invalidType("/InitExts");
    case CConnection::stateServerInit:
      if (msgType != 16) invalidType("/Init");
      step_ = step(&CProtoV5::readServerInit);
      return;
    default:
      break;
    }
    // In the normal state the high bit marks a rectangle, as in 0x8001; smaller numbers are update
    // bounds or common messages.
    if (msgType >= 0x8000) {
      step_ = step(&CProtoV5::readRectHeader);
    } else if (msgType == 4 || msgType == 5) {
      step_ = msgType == 4 ? step(&CProtoV5::readUpdateStart) : step(&CProtoV5::readUpdateEnd);
    } else if (!dispatchCommonMsg(msgType)) {
      invalidType("");
    }
  }

  bool CProtoV5::readSelection() {
    uint8_t serverRandom[32];
    memcpy(serverRandom, is->readBytes(serverRandom, sizeof(serverRandom)),
           sizeof(serverRandom));
    int chosen = is->readU16();
    // The server may pick only from what was offered; any other number ends the connection before
    // a cipher is made.
    if (!suites.contains(static_cast<uint32_t>(chosen)))
      throw ProtocolError("chosen cipher %d not offered", chosen);
    secState = SecExchange;
    vlog.info("Server selected cipher suite %s [0x%04x] (algorithms: %s)",
              cipherSuiteName(chosen), chosen, cipherSuiteAlgorithms(chosen));
    cipher.reset();
    cipher.reset(cipherFactory->create(chosen, conn));
    // The transcript covers both sides' versions, the whole offer and the choice. The cipher gets
    // it together with both randoms.
    plat::MBuf<unsigned char> transcript;
    cipherSuiteTranscript(transcript, conn->majorVersion(), conn->minorVersion(), suites, flags,
                          params, conn->serverMajorVersion(), conn->serverMinorVersion(),
                          chosen);
    step_ = nullptr;
    cipher->setHandshakeData(sizeof(clientRandom), clientRandom, sizeof(serverRandom),
                             serverRandom, params, transcript.length(), transcript.data());
    return true;
  }

  bool CProtoV5::readKeyExchange() {
    // False leaves step_ in place, so the next call resumes this message. True ends the message
    // but not the stage: secState stays SecExchange, and more key exchange messages may come until
    // cipherReady() is called.
    if (!cipher->processMsg()) return false;
    step_ = nullptr;
    return true;
  }

  void CProtoV5::cipherReady() {
    PLAT_ASSERT(secState == SecExchange);
    secState = SecSetKeys;
  }

  bool CProtoV5::readKeyNegotiation() {
    CipherCore& core = cipher->cipherCore();
    bool levelChange = core.readSetKeysNegotiate(*is);
    // The first negotiation message, as opposed to a level change, means that the next digest is
    // the one that leads to the identity check.
    if (!levelChange && secState == SecSetKeys) secState = SecDigest;
    if (core.peerSwitched()) {
      // The digest and all that follows arrive under the new keys.
      endFramedMsg();
      cipher->applyKeys();
      return true;
    }
    // A renegotiation request carries no switch by the peer, so the incoming keys stay as they
    // are.
    step_ = nullptr;
    return true;
  }

  bool CProtoV5::readDigest() {
    ByteRange identity = cipher->peerIdentity();
    cipher->cipherCore().readSecDigest(*is, identity.length, identity.bytes);
    step_ = nullptr;
    // Digests after the first belong to renegotiations or level changes; the identity has been
    // judged by then.
    if (secState != SecDigest) return true;
    // The server's identity is always judged: without a check the
    // connection ends rather than going on unchecked.
    SecVerifier* verifier = cipher->secVerifier();
    if (!verifier) throw BadIdException("The server's identity cannot be checked");
    // The state and the suspension are set before verify(), because verified() asserts this state
    // and lifts the suspension, even if the verifier answers at once.
    secState = SecVerifying;
    endFramedMsg();
    conn->suspendMsgs(true);
    verifier->verify(conn, this);
    return true;
  }

  void CProtoV5::verified(Connection*) {
    PLAT_ASSERT(secState == SecVerifying);
    // Set before messages resume, since inputHeld() and readMsgType both refuse to read in
    // SecVerifying.
    secState = AuthRequest;
    conn->suspendMsgs(false);
  }

  // Handles one round. An empty list completes authentication, an optional request is declined,
  // and otherwise a method is started. It may run several times, as authDone() returns to
  // AuthRequest.
  bool CProtoV5::readAuthRequest() {
    auth.reset();
    bool required = is->readU8() != 0;
    AuthMethodList offered = AuthMethodList::read(*is);
    // An empty list means success, so it cannot also demand authentication.
    if (required && offered.empty()) throw ProtocolError("bad AuthRequest");
    step_ = nullptr;
    if (offered.empty()) {
      vlog.info("Server offered empty authentication list (auth completed)");
      secState = PostAuth;
      endFramedMsg();
      cconn->authSuccess();
      return true;
    }
    for (const AuthMethodList::Entry& e : offered)
      vlog.info("Server offered authentication method %s(%d) [required=%d]",
                authMethodName(e.method), e.method, required ? 1 : 0);
    if (!required) {
      // Method 0 declines. secState stays AuthRequest, so the server's next request is accepted.
      writeAuthChoice(0, true);
      return true;
    }
    const AuthMethodList::Entry* chosen = nullptr;
    // The client's order decides: with authMethods 5, 2 and an offer of 2, 5 the choice is 5.
    for (uint32_t id : authMethods) {
      vlog.debug("Looking for auth method %s(%d)", authMethodName(id), id);
      chosen = offered.find(static_cast<int>(id));
      if (chosen) break;
    }
    if (!chosen) throw NoMatchingAuthMethods();
    vlog.info("Choosing authentication method %s(%d)", authMethodName(chosen->method),
              chosen->method);
    // Set before start(), because authDone() asserts AuthExchange.
    secState = AuthExchange;
    if (!authFactory) throw plat::ExceptionFmt("Auth method %d not supported", chosen->method);
    auth.reset(authFactory->create(chosen->method, conn));
    // Not flushed here, so the choice and whatever start() writes leave together at the flush
    // below.
    writeAuthChoice(chosen->method, false);
    rdr::MemInStream data(chosen->data.data(), chosen->data.size());
    try {
      auth->start(data);
    } catch (rdr::EndOfStream&) {
      throw ProtocolError("CAuth data too short");
    }
    writer_->outStream()->flush();
    return true;
  }

  bool CProtoV5::readAuthMsg() {
    if (!auth->processMsg()) return false;
    step_ = nullptr;
    return true;
  }

  void CProtoV5::authDone() {
    PLAT_ASSERT(secState == AuthExchange);
    // The method being done is not yet success: the server must send another AuthRequest, and an
    // empty one finishes.
    secState = AuthRequest;
  }

  void CProtoV5::writeAuthChoice(int method, bool flush) {
    writer_->startMsg(msgAuthChoice);
    writer_->outStream()->writeU16(static_cast<uint16_t>(method));
    writer_->endMsg(flush);
  }

  void CProtoV5::authenticated() {
    if (cipher) cipher->authenticated();
  }

  CSecurity* CProtoV5::security() {
    return cipher.get();
  }

  void CProtoV5::inStreamChanged() {
    // Reads stay on the framed stream; only what lies beneath it is replaced.
    framed->setUnderlying(cconn->getInStream());
  }

  void CProtoV5::outStreamChanged() {
    writer_->setUnderlying(cconn->getOutStream());
  }

  bool CProtoV5::readUpdateStart() {
    cconn->framebufferUpdateStart();
    step_ = nullptr;
    return true;
  }

  bool CProtoV5::readUpdateEnd() {
    cconn->framebufferUpdateEnd();
    step_ = nullptr;
    return true;
  }

}
