#ifndef TESTS_SUPPORT_SERVERCONFIG_H
#define TESTS_SUPPORT_SERVERCONFIG_H

#include "tests/support/ClientMessage.h"
#include "tests/support/Image.h"
#include "tests/support/RectEncoder.h"
#include "tests/support/SsoServer.h"
#include "tests/support/UpdateRect.h"
#include "tests/support/ZorAuth.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zortest {

enum SecurityTypeNumber : uint8_t {
  kSecNone = 1,
  kSecZorAuth = 2,
  kSecS3 = 3,
  kSecS3ne = 4,
  kSecRA2_128 = 5,
  kSecRA2ne_128 = 6,
  kSecTicket = 9,
  kSecTicketne = 10,
  kSecSSO_128 = 11,
  kSecSSOne_128 = 12,
  kSecRA2r_128 = 13,
  kSecSSOr_128 = 14,
  kSecArd = 30,
  kSecRA2_256 = 129,
  kSecRA2ne_256 = 130,
  kSecSSO_256 = 131,
  kSecSSOne_256 = 132,
  kSecRA2r_256 = 133,
  kSecSSOr_256 = 134,
};

// Which FramebufferUpdateRequests the server answers by itself with its
// picture; the test pushes everything else. Unless Never, a format
// change's flagged request is answered at once with the requested area in
// the client's format of the moment, as servers do, taking no scripted
// answer (with resizeOnFormatChange, its size changes answer it instead).
enum class UpdateAnswer {
  Never,
  NonIncremental, // full requests; incremental ones wait for the test
  Every,          // every request, incremental ones with the whole area too
};

struct ServerConfig {
  // Sent as it stands, so malformed lines can be tried too.
  std::string version = "RFB 003.008\n";

  // Offered in this order (3.3: only the first, as a u32). Empty: the
  // server refuses the connection with failureReason.
  std::vector<uint8_t> securityTypes = {kSecNone};
  std::string password;                    // ZorAuth, bytes as the client sends them
  // Ard checks user and password too. The RA2 types (see Ra2Server): the
  // credential request code (0 none,
  // 1 user and password, 2 password, 3 user), the user name expected, and
  // a server nonce with broken padding.
  uint8_t credentialRequest = 1;
  std::string user;
  bool badServerNonce = false;
  // RA2r: bytes the server puts after its new nonce in the same record.
  Bytes afterNewNonce;
  // Ticket: the ticket expected. S3: the session id and shared secret
  // expected, the status sent, and a wrong proof of the secret.
  Bytes ticket;
  Bytes s3Id;
  Bytes s3Secret;
  uint8_t s3Status = 0;
  bool s3BadProof = false;
  // Single sign-on (the SSO types after their RA2 exchange, and method 4
  // when an AuthRequest offers it, see SsoServer): the version byte sent,
  // the packages offered in turn, each accepted by ssoAcceptor (the
  // system's Kerberos acceptor when unset), and the pieces each server
  // token is written in. When none signs on, the types read user name and
  // password (checked as for RA2).
  uint8_t ssoVersion = 1;
  std::vector<SsoOffer> ssoOffers = {{"Kerberos", "host/localhost"}};
  SsoServer::MakeAcceptor ssoAcceptor;
  int ssoTokenParts = 1;
  Challenge challenge = {0x7a, 0x4f, 0x72, 0x20, 0x63, 0x68, 0x61, 0x6c,
                         0x6c, 0x65, 0x6e, 0x67, 0x65, 0x21, 0x0d, 0x0a};
  // SecurityResult: kResultAuto sends 0 for None and a right ZorAuth or
  // RA2 answer, else 1; any other value is sent as it is.
  static constexpr int64_t kResultAuto = -1;
  int64_t securityResult = kResultAuto;
  std::string failureReason = "Authentication failed";
  // Sent as they stand right after a successful security result, e.g. a
  // message the client does not expect before ServerInit.
  Bytes afterSecurityResult;

  // ServerInit. The picture is `image`, or the test pattern of width x
  // height when it is empty; a given image sets the size.
  int width = 640;
  int height = 480;
  WirePixelFormat format = WirePixelFormat::rgb888();
  std::string desktopName = "scripted desktop";
  Image image;

  UpdateAnswer answer = UpdateAnswer::NonIncremental;
  // Scripted answers: the n-th request the server answers gets answers[n]
  // when there is one, else the picture of the requested area.
  std::vector<std::vector<UpdateRect>> answers;
  // Above 0, as a server whose desktop changes mode right after the
  // connection starts and that merges requests: the first request it
  // answers gets two updates, the DesktopSize pseudo-rectangle alone to
  // this size (the picture becomes its top left part, padded where it
  // grows) and, kResizePictureMs later, the whole new picture; a request
  // that comes before that picture goes, listing the same encodings, is
  // taken as answered by it and gets nothing of its own.
  int resizeFirstWidth = 0;
  static constexpr int kResizePictureMs = 50;
  int resizeFirstHeight = 0;
  // Above 0, as a desktop whose mode changes while a viewer's line probe is
  // on its way: just before the server reads the first request for part of
  // the screen, it sends one update of a size change to this size and the
  // whole new picture.
  int resizeBeforeProbeWidth = 0;
  int resizeBeforeProbeHeight = 0;
  // As a server that sends a change on its own just as a viewer's line
  // probe is on its way: just before it reads the first request for part
  // of the screen, it sends the whole picture as an update nobody asked
  // for, encoded for the client's encodings before their latest list (it
  // was encoded before the server read that); the request gets the whole
  // of its area once the client has sent something after it (or
  // heldLateWaitMs passed), before the server reads that: in the format
  // it came in.
  bool unaskedBeforeProbe = false;
  // With resizeBeforeProbe: that update is all the server sends for the
  // request, as one that merged it into the new picture.
  bool resizeAnswersProbe = false;
  // Size changes that meet a change of the client's format. The picture at
  // each size is the served one's top left, padded black where it grows.
  // resizeOnFormatChange (framed versions): the flagged whole request of a
  // format change is answered by a size change alone to each size in turn,
  // held until the sync after it and written with its reply in one write,
  // as a server whose desktop changes mode when a client's format does.
  // resizeMappedAnswers: while the client's format is colour-mapped, each
  // answer to an update request ends with a size change to the next size
  // in turn, as a desktop changing mode while a client starts in a low
  // colour level; with resizePartialOnly, only answers to requests for the
  // whole of part of the screen (a viewer's line probes).
  std::vector<std::pair<int, int>> resizeOnFormatChange;
  std::vector<std::pair<int, int>> resizeMappedAnswers;
  bool resizePartialOnly = false;
  // Above 0, as a slow line: everything the server sends goes out at about
  // this many kilobits a second, in pieces of throttlePieceBytes (0: about
  // 10 ms each, at most a packet's payload), as a server that paces its
  // own writes in large ones.
  int throttleKbps = 0;
  size_t throttlePieceBytes = 0;
  // Above 0, as a long line: everything the server sends sets out this
  // many milliseconds after it was written, the round trip's worth (the
  // client's messages are read at once).
  int latencyMs = 0;
  // As servers that send on their own refresh clock: update requests wait
  // for the next refresh tick (the handshake and sync replies do not). The
  // period starts at kRefreshStartMs and grows by kRefreshStepMs for each
  // tick after which the screen has not changed, up to kRefreshMaxMs; a
  // change starts it again. Each rectangle's header and its pixels are
  // written on their own.
  bool refreshTicks = false;
  static constexpr int kRefreshStartMs = 30;
  static constexpr int kRefreshStepMs = 50;
  static constexpr int kRefreshMaxMs = 3000;
  // As a virtual machine's console server: update requests are answered on
  // the server's own tick, each answer in one write (headers and pixels
  // together). A request finds the tick armed by one before it, or arms it
  // kOneWriteTickFirstMs on; a tick after which the screen has not changed
  // lengthens the next by kRefreshStepMs, up to kOneWriteTickLongestMs, and
  // a change starts them at the first again: a client that asks again as
  // soon as an answer comes gets them 100, 100, 150 ... 280 ms after
  // asking (the screen is new at the first tick).
  // The security offer, ServerInit and sync replies come kReplyLeastUs to
  // kReplyMostUs after what they answer (past lateRepliesMs, when set).
  bool oneWriteTicks = false;
  static constexpr int kOneWriteTickFirstMs = 100;
  static constexpr int kOneWriteTickLongestMs = 280;
  static constexpr int kReplyLeastUs = 400;
  static constexpr int kReplyMostUs = 1400;
  // As a server that defers its answers: each update request is answered
  // in one write kDeferLeastMs to kDeferMostMs after it, at random; a
  // request after kIdleMs or more without one finds the server napping,
  // and its answer comes kNapLeastMs to kNapMostMs after it. Answers keep
  // the requests' order. At most one of refreshTicks, oneWriteTicks and
  // deferAnswers.
  bool deferAnswers = false;
  // With refreshTicks, oneWriteTicks or deferAnswers, as a server that
  // keeps one requested region: the update requests answered together
  // (those that came since the last tick, or fell due at once) get one
  // update of the area around them all, incremental only if all were.
  bool mergeRequests = false;
  static constexpr int kDeferLeastMs = 20;
  static constexpr int kDeferMostMs = 40;
  // The range of deferAnswers' waits: a virtual machine's console on a
  // still screen answers each request kSlowTickLeastMs to kSlowTickMostMs
  // after it came (no nap is longer).
  int deferLeastMs = kDeferLeastMs;
  int deferMostMs = kDeferMostMs;
  static constexpr int kSlowTickLeastMs = 2200;
  static constexpr int kSlowTickMostMs = 3000;
  static constexpr int kIdleMs = 500;
  static constexpr int kNapLeastMs = 100;
  static constexpr int kNapMostMs = 300;
  // Above 0, as a server encoding a busy picture: answers come in bands of
  // kPauseBandRows rows, and each band is written this many milliseconds
  // after the one before (its encoding time, while the line may still be
  // carrying the band before).
  int rectPauseMs = 0;
  static constexpr int kPauseBandRows = 64;
  // Above 0, as a server slow to set a session up: the security offer,
  // ServerInit and each sync reply are written this many milliseconds
  // after what they answer, while update requests are answered as the
  // modes above have it (at once without one).
  int lateRepliesMs = 0;
  // Above 0, as a server showing a ticker: every this many milliseconds
  // the top kUnaskedBandRows rows of the picture go out in Raw as an
  // update nobody asked for; none from a format change's flagged request
  // until the new format has come.
  int unaskedBandMs = 0;
  static constexpr int kUnaskedBandRows = 64;
  // As a server that holds incremental requests until its screen changes
  // (with answer NonIncremental) and whose screen changes just after it
  // answered a request for the whole screen while one was held: as the
  // client's next message comes (or heldLateWaitMs after the answer when
  // none does), before acting on it, the server answers the held request
  // with the whole picture, and the first request from then on (that
  // message, when it is one) gets the whole of its area, incremental or
  // not, once the client has sent something after it (or heldLateWaitMs
  // passed), before the server reads that: in the format it had. Plain
  // versions.
  bool answerHeldLate = false;
  static constexpr int kHeldLateWaitMs = 2000;
  // How long those waits for the client's next message last: longer, as a
  // screen that changes only later, unless the client sends something.
  int heldLateWaitMs = kHeldLateWaitMs;
  // Above 0, as a server that answers a line probe in two parts: its
  // answer to the second non-incremental request for the whole width of
  // part of the screen leaves the last row out, and that row, encoded with
  // the rest, is written this many milliseconds later, ahead of anything
  // the server sends after it.
  int lateProbeRowMs = 0;
  // As a server whose screen changes just after its first answer and that
  // sends the change on its own: the first request it answers is followed
  // at once, in the same write, by the whole picture as an update nobody
  // asked for; the next request gets the whole of its area once the
  // client has sent something after it (or heldLateWaitMs passed),
  // before the server reads that: in the format it came in.
  bool repeatFirstAnswer = false;
  // As a server that adds its own record of a changed area to an update:
  // an answer to a non-incremental request for part of the screen holds
  // the area twice, the second rectangle after the first has ended.
  bool repeatPartialAnswers = false;
  // As a desktop someone types on (with answer NonIncremental): each key
  // press draws a character's box of kEchoSide pixels in the next place
  // of the bottom row and answers the incremental request waiting, or the
  // next one to come, with the boxes typed since. Every record is stamped
  // (ClientMessage::atUs), and each update the server writes is noted
  // (UpdateSent) once the writer has handed it to the socket.
  bool echoKeys = false;
  static constexpr int kEchoSide = 16;
  // Whether a mode above sets the server a pace of its own: only then do
  // its threads run ahead of ordinary work (Pacing.h), so that a plain
  // server busy encoding never holds back the X server or the viewer.
  bool paced() const
  {
    return throttleKbps > 0 || latencyMs > 0 || refreshTicks || oneWriteTicks || deferAnswers || rectPauseMs > 0 ||
           lateRepliesMs > 0 || unaskedBandMs > 0;
  }
  // Encoding of the answers; kFirstClientEncoding takes the first of the
  // client's SetEncodings list that the server can produce (Raw without one).
  static constexpr int kFirstClientEncoding = INT_MIN;
  int answerEncoding = encoding::Raw;
  // As independent servers do: each 64x64 tile of an answered area that is
  // one colour goes in a fill encoding of the server's own choice (RRE
  // when the client lists it, else Hextile, TRLE or ZRLE in that order),
  // whatever the client prefers; the other tiles, or the whole area when the client
  // lists none of these, in answerEncoding.
  bool fillSolid = false;
  // As servers that ignore the requested area and the client's encodings
  // (a firmware's or a console's remote screen): every request, the
  // incremental ones too, is answered with one ZRLE rectangle of the whole
  // screen, however small the area asked for (scripted answers still come
  // first, and a first size change still takes its two updates), each
  // compressed on its own (see Deflater::setReplayable); while the screen
  // and the client's format stay, the encoded answer is sent again.
  bool wholeScreenZrle = false;
  // Above 0, for measuring frame rates: answers each request (whatever
  // area it asks for) with the next of this many distinct desktop pictures
  // of the whole size in answerEncoding, pre-encoded on the first request
  // in the client's format (see FrameCycle).
  int cycleFrames = 0;
  // Each picture sent as squares of this side, row by row (0: one rectangle).
  int cycleRectSide = 0;
  // Before the first pixels in a colour-mapped client format, send the
  // colour map the server packs with (WirePixelFormat::colourMap).
  bool sendColourMap = true;
  // Framed versions: echo the client's sync requests.
  bool answerSync = true;
  // Framed versions, between ClientInit and ServerInit: extension names the
  // server enables, and the encodings it announces in an "EncodingList"
  // extension message (none when empty).
  std::vector<std::string> extensions;
  std::vector<int32_t> announcedEncodings;

  // Framed versions with "FileTransfer" among the extensions: the server's
  // side of file transfer (see FileTransferServer). shareFolder, when set,
  // is advertised after ServerInit with shareFlags; a share the client
  // advertises is fetched into fetchFolder, when set. Data goes deflated
  // when ftDeflate is set and the other side accepts it; ftWindow is the
  // byte limit the server grants ahead of what it has received. A share
  // with shareFlags bit 0 set is active: the viewer fetches it at once.
  std::string shareFolder;
  uint32_t shareFlags = 1;
  // The top-level name shareFolder is offered under (its own name when
  // empty), so that hostile names can be pushed too.
  std::string shareName;
  std::string fetchFolder;
  bool ftDeflate = false;
  uint64_t ftWindow = 262144;
  // At most this many bytes of each file are served; the rest never comes,
  // so that the client's download stays in progress.
  uint64_t ftServeLimit = UINT64_MAX;
  // At or above 0: every file of shareFolder is listed with this size and
  // still served whole, as a server that understates what it sends.
  int64_t ftListedSize = -1;
  // Items of shareFolder (by their own name) listed under another name,
  // which may hold any byte: names no folder can hold.
  std::map<std::string, std::string> ftListedNames;

  // Framed versions: every drive the client attaches ("MStorageC") is read
  // block by block into this file, when set (see storage::Reader).
  std::string storageCopy;
  // Framed versions: the bar flags sent as the answer to the client's chat
  // open request ("Chat" type 0); negative: none.
  int64_t chatFlagsOnOpen = -1;
  // The same, sent when the client enables "Chat", and as the answer to
  // each chat line it sends (type 1); negative: none.
  int64_t chatFlagsOnEnable = -1;
  int64_t chatFlagsOnLine = -1;

  // Framed versions with "Printing" among the extensions: the server's side
  // of printing on the same messages. The printer share the client offers
  // is fetched into printerFolder (when set); then each folder of printJobs
  // is sent, one after another as the client releases the previous one, as
  // a share of printJobFlags listing the folder's files in name order.
  std::string printerFolder;
  std::vector<std::string> printJobs;
  uint32_t printJobFlags = 0x40;

  // Version 5.0 (version "RFB 005.000\n"): the suites the server accepts in
  // its order (the first the client offered is chosen; 0 in
  // chosenSuite forces one, offered or not), the server's RSA key in the
  // private wire form as hex (empty: RsaTestKeys' 2048-bit key), the
  // AuthRequests sent one after another after the key change (the empty
  // one that ends authentication follows them), and the endpoint a
  // SignOnly server signs (empty: the loopback address and port as the
  // viewer writes them).
  struct AuthRequest {
    bool required = true;
    std::vector<std::pair<int, Bytes>> methods; // id and method data
  };
  std::vector<int> cipherSuites = {0x0202, 0x0303, 0x0204, 0x0101};
  int chosenSuite = 0;
  std::string rsaKey;
  std::vector<AuthRequest> authRequests;
  std::string signedEndpoint;
  // Version 5.0: sent as they stand right after the selection, e.g. a
  // message the client does not expect there.
  Bytes afterSelection;
  // The address it listens on: another than loopback for a line's far end
  // (see TcpLine).
  std::string listenAddress = "127.0.0.1";
  // Clients accepted one after another; 0 for no limit.
  int connections = 1;
  // Makes the encoder of an encoding for each connection; empty means
  // makeRectEncoder. Lets a test force tile kinds or segment modes.
  std::function<std::unique_ptr<RectEncoder>(int encoding, bool framed)> encoderFactory;
  // Called on the server thread for every record, before waiters see it.
  std::function<void(const ClientMessage&)> onMessage;
};

} // namespace zortest

#endif
