// The scripted RFB server as a program, for end-to-end tests that run the
// real viewer: it prints "PORT <n>" once it listens and writes every client
// message as one line to the record file. SIGUSR1 hangs up on the current
// client, so a test ends a session at a moment it chooses; SIGUSR2 tells how
// far the session has gone, so a test waits until the client has taken
// what the server sent.

#include "tests/support/Encodings.h"
#include "tests/support/Pacing.h"
#include "tests/support/RectEncoder.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/Wait.h"
#include "tests/support/WireWriter.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using namespace zortest;

namespace {

// Printed in two places: --help writes it to stdout and leaves with 0, usageError writes it after
// the complaint to stderr and leaves with 2. The option chain in main is matched by hand, so a new
// option needs an entry in both.
const char kUsage[] =
  "usage: zor-scripted-server [options]\n"
  "  --port N                 listen on 127.0.0.1:N (0, the default: any free port)\n"
  "  --listen ADDRESS         listen on ADDRESS, a line's far end, instead of 127.0.0.1\n"
  "  --version X.Y            version to announce (default 3.8; e.g. 3.3, 3.889, 4.1, 5.0)\n"
  "  --security LIST          offered security types: numbers or none,zorauth (default none;\n"
  "                           an empty list refuses the connection)\n"
  "  --password TEXT          ZorAuth, Ard, RA2 and SSO fallback password\n"
  "  --user TEXT              Ard, RA2 and SSO fallback user name\n"
  "  --ticket HEX             Ticket (9, 10): the ticket expected\n"
  "  --s3 HEXID:HEXSECRET     S3 (3, 4): the session id and shared secret expected\n"
  "  --sso-offer PKG[:PRINC]  SSO types and 5.0 method 4: a package offered, with the principal\n"
  "                           named (repeatable; default Kerberos:host/localhost; \"-\" none)\n"
  "  --suites LIST            5.0: cipher suites accepted, in order, e.g. 0x0202,0x0101\n"
  "                           (default 0x0202,0x0303,0x0204,0x0101)\n"
  "  --rsa-key FILE           5.0: the server's RSA key, private wire form as hex text\n"
  "  --auth-request REQUEST   5.0: one more AuthRequest, REQUIRED:ID[=HEXDATA],... e.g.\n"
  "                           1:1=0101 asks for user name and password (repeatable)\n"
  "  --signed-endpoint TEXT   5.0 SignOnly: the endpoint signed (default 127.0.0.1::PORT)\n"
  "  --auth-result N          send this security result instead of judging the answer\n"
  "  --failure-reason TEXT    reason sent with a refusal\n"
  "  --size WxH               desktop size (default 640x480)\n"
  "  --name TEXT              desktop name\n"
  "  --format NAME            server pixel format (rgb888, rgb565, pal8, ...)\n"
  "  --image pattern|FILE     picture: the test pattern or a binary PPM file\n"
  "  --encoding NAME          encoding of answers: raw, rre, hextile, zlib, trle, zrle, jpeg,\n"
  "                           jrle, or client (the client's first supported one)\n"
  "  --fill-solid             send each one-colour 64x64 tile of an answer in a fill encoding\n"
  "                           (RRE when the client lists it, else Hextile, TRLE or ZRLE),\n"
  "                           as independent servers do, whatever the client prefers\n"
  "  --whole-screen-zrle      answer every request, incremental ones too, with one ZRLE\n"
  "                           rectangle of the whole screen, whatever area it asks for\n"
  "  --answer never|full|every  which update requests are answered (default full)\n"
  "  --refresh-ticks          answer update requests only on the next refresh tick: every\n"
  "                           30 ms, 50 ms more for each tick with the screen unchanged, up\n"
  "                           to 3 s; each rectangle's header and pixels written on their own\n"
  "  --one-write-ticks        answer update requests on the server's own tick, each answer in\n"
  "                           one write: 100 ms after the request that armed it, 50 ms more\n"
  "                           for each tick with the screen unchanged, up to 280 ms; the\n"
  "                           security offer, ServerInit and sync replies 0.4-1.4 ms late\n"
  "  --defer-answers          answer each update request in one write 20-40 ms after it, or\n"
  "                           100-300 ms after one that came after 500 ms without any\n"
  "  --slow-ticks             answer each update request in one write 2.2-3 s after it, as\n"
  "                           a virtual machine's console on a still screen\n"
  "  --rect-pause MS          answer in bands of 64 rows, each written MS milliseconds after\n"
  "                           the one before, as a server encoding a busy picture\n"
  "  --late-replies MS        write the security offer, ServerInit and each sync reply MS\n"
  "                           milliseconds late, as a server slow to set a session up;\n"
  "                           update requests are answered as without it\n"
  "  --echo-keys              on each key press draw a 16x16 box in the next place of the\n"
  "                           bottom row and answer the incremental request waiting (or the\n"
  "                           next) with the boxes typed since; the record stamps each line\n"
  "                           (at=MICROSECONDS, monotonic) and notes each update written\n"
  "                           (UpdateSent bytes=N kind=echo|raw|other)\n"
  "  --answer-held-late       plain versions, with --answer full: once a request for the\n"
  "                           whole screen is answered while an incremental one is held,\n"
  "                           answer the held one with the whole picture before acting on\n"
  "                           the client's next message (or 2 s on without one), and the\n"
  "                           first request from then on with the whole of its area once\n"
  "                           the client has sent something after it (or after 2 s), as a\n"
  "                           screen changing at that moment\n"
  "  --held-late-wait MS      with --answer-held-late, --repeat-first-answer and\n"
  "                           --unasked-before-probe: wait MS milliseconds (default 2000) for\n"
  "                           the client's next message\n"
  "  --late-probe-row MS      answer the second request for the whole width of part of the\n"
  "                           screen without its last row, which follows MS milliseconds\n"
  "                           later in the format of the request, ahead of anything after it\n"
  "  --unasked-before-probe   just before reading the first request for part of the screen,\n"
  "                           send the whole picture as an update nobody asked for, encoded\n"
  "                           for the client's encodings before their latest list, and answer\n"
  "                           that request with the whole of its area once the client has\n"
  "                           sent something after it (or after 2 s), in the format it came in\n"
  "  --repeat-first-answer    follow the first answer at once with the whole picture as an\n"
  "                           update nobody asked for, and answer the next request with the\n"
  "                           whole of its area once the client has sent something after it\n"
  "                           (or after 2 s), in the format it came in\n"
  "  --repeat-partial-answers an answer to a non-incremental request for part of the\n"
  "                           screen holds the area twice, one rectangle after the other\n"
  "  --unasked-band MS        every MS milliseconds send the top 64 rows in Raw as an update\n"
  "                           nobody asked for, as a server showing a ticker\n"
  "  --resize-first WxH       answer the first request with a size change to WxH alone, then\n"
  "                           50 ms later the whole new picture (the old one's top left); a\n"
  "                           request that comes before it, listing the same encodings, gets\n"
  "                           nothing of its own, as if merged into it\n"
  "  --resize-before-probe WxH  just before reading the first request for part of the\n"
  "                           screen, send one update of a size change to WxH and the whole\n"
  "                           new picture, as a desktop changing mode under a line probe\n"
  "  --resize-for-probe WxH   the same, that update being all the request gets\n"
  "  --resize-on-format-change LIST  framed versions: answer the flagged whole request of a\n"
  "                           format change with a size change alone to each WxH of LIST in\n"
  "                           turn, written with the reply to the sync after it in one write\n"
  "  --resize-mapped-answers LIST  while the client's format is colour-mapped, end each\n"
  "                           answer to an update request with a size change to the next WxH\n"
  "                           of LIST in turn\n"
  "  --resize-partial-answers LIST  as --resize-mapped-answers, for answers to a request\n"
  "                           for the whole of part of the screen only\n"
  "                           (both: the picture at a size is the served one's top left,\n"
  "                           padded black where it grows)\n"
  "  --throttle KBPS          send at about KBPS kilobits a second, as a slow line\n"
  "  --latency MS             send everything MS milliseconds late, as a long line's\n"
  "                           round trip\n"
  "  --cycle-frames N         answer with the next of N distinct desktop pictures of the\n"
  "                           whole size, pre-encoded (for frame-rate measurements)\n"
  "  --cycle-rect-side N      send each of those pictures as squares of side N, row by row,\n"
  "                           as a server sending many small rectangles\n"
  "  --announce-encodings LIST  encodings announced on framed versions, e.g. 16,22\n"
  "  --extensions LIST        extensions announced and enabled on framed versions,\n"
  "                           e.g. MStorageC,Chat,FileTransfer,Printing\n"
  "  --read-storage FILE      read every drive the client attaches, block by block, into FILE\n"
  "  --chat-flags N           answer the client's chat open request with these bar flags\n"
  "  --chat-flags-on-enable N send these bar flags when the client enables Chat\n"
  "  --chat-flags-on-line N   answer each chat line the client sends with these bar flags\n"
  "  --connections N          clients accepted one after another (0: no limit; default 1)\n"
  "  --cut-text TEXT          send clipboard text after the first full update\n"
  "  --cut-text-file FILE     the same with FILE's contents, for texts too long for an argument\n"
  "  --cut-text-on-input      send it after the client's first key or pointer event instead,\n"
  "                           then the whole picture: the client's next update request shows\n"
  "                           that it has handled the text\n"
  "  --bell                   ring the bell after the first full update\n"
  "  --close-after-update     hang up after the first full update\n"
  "  --reset-after-update     hang up with a reset (SO_LINGER 0, no end of stream) after the\n"
  "                           first full update, once the client has received it\n"
  "  --cut-rect BYTES         plain versions only (refused with 4.x and 5.0): after the first\n"
  "                           full update, send the whole picture again as one Raw rectangle\n"
  "                           but hang up after BYTES of its pixels (at most all but the last\n"
  "                           byte)\n"
  "  --size-flood RATE        after the first full update request, send desktop-size changes,\n"
  "                           each an update of its own, sides from 512 to 8192 in turn, RATE a\n"
  "                           second (0: without pause, as fast as the client reads) until it\n"
  "                           goes; no request is answered, as the picture keeps its size\n"
  "  --flood-sizes LIST       the size flood's sizes in turn instead, e.g. 8192x8192,1x1 (each\n"
  "                           side 0 to 65535, also beyond what a client takes)\n"
  "  --flood-rect             follow each size change in its update by a 1x1 Raw rectangle at\n"
  "                           0,0 (none for a side of 0), so that no client can leave the\n"
  "                           change for a later one\n"
  "  --cursor-flood RATE      the same with cursor shapes (32x32, two colours and a mask, each\n"
  "                           unlike the one before)\n"
  "  --mixed-flood RATE       the same with, in turn, an update of the picture in 8x8 Raw\n"
  "                           rectangles in a checkerboard (thousands of them, none touching\n"
  "                           another at a side), a bell, a clipboard text and a cursor shape\n"
  "  --close-message TEXT     framed versions: send the close message TEXT, to be shown,\n"
  "                           after the first full update\n"
  "  --record FILE            write each client message as one line to FILE\n"
  "  --pace-record FILE       write each time the server fell behind its own schedule (its\n"
  "                           rate, latency, ticks, defers, pauses) as one line to FILE\n"
  "  --printer-folder DIR     under Printing: fetch the client's printer offer into DIR\n"
  "  --print-job DIR          under Printing: send DIR's files as a print job once the offer\n"
  "                           is in (repeatable: the next job follows the release of the last)\n"
  "  --share-folder PATH      under FileTransfer: offer PATH (a folder or file) as a share\n"
  "  --share-flags N          that share's flags (default 1: active, the viewer fetches it)\n"
  "  --share-name NAME        the top-level name it is offered under (default its own name)\n"
  "  --share-stall BYTES      serve at most BYTES of each file, then go quiet, so that the\n"
  "                           viewer's download stays in progress\n"
  "  --fetch-folder DIR       under FileTransfer: fetch every share the viewer offers into DIR\n"
  "SIGUSR1 hangs up on the current client. SIGUSR2 sent with a number N (sigqueue)\n"
  "prints \"#N PROGRESS <client> <settled> <sent>\": the current client's number (-1\n"
  "without one in session), the bytes of its stream acted on (its requests answered,\n"
  "what the options above send after the first full update or input sent) and the\n"
  "bytes pushed to it by then.\n";

// Exit status 2 marks a bad command line, while main returns 1 for a failure at run time, so a
// caller can tell them apart. As it does not return, value-returning helpers such as
// encodingByName and hexOption can end in a call to it without a return statement.
[[noreturn]] void usageError(const std::string& text)
{
  fprintf(stderr, "zor-scripted-server: %s\n%s", text.c_str(), kUsage);
  exit(2);
}

// A linear, case-sensitive search of a small table. The name "client" gives the marker
// kFirstClientEncoding rather than an encoding that can be put on the wire, so code that sends a
// rectangle by itself has to replace it first, as main does before sendFullPicture.
int encodingByName(const std::string& name)
{
  static const struct {
    const char* name;
    int number;
  } names[] = {
    {"raw", encoding::Raw}, {"rre", encoding::RRE}, {"hextile", encoding::Hextile},
    {"zlib", encoding::Zlib}, {"trle", encoding::TRLE}, {"zrle", encoding::ZRLE},
    {"jpeg", encoding::JPEG}, {"jrle", encoding::JRLE},
    {"client", ServerConfig::kFirstClientEncoding},
  };
  for (const auto& n : names)
    if (name == n.name)
      return n.number;
  usageError("unknown encoding " + name);
}

// Takes decimal text, or hexadecimal after a leading lowercase 0x: "0x0202" gives 514. Text that
// does not parse to its end, such as "12x", exits through usageError, so callers need no error
// path of their own.
int number(const std::string& text)
{
  char* end = nullptr;
  // The base is given as 10 instead of 0 so that a leading zero does not turn the text octal:
  // "010" is ten.
  long v = strtol(text.c_str(), &end, text.rfind("0x", 0) == 0 ? 16 : 10);
  // The test for empty text is needed because strtol would leave end at the terminator and return
  // 0, which looks like a valid number. The range is symmetric, so negation of a result cannot
  // overflow.
  if (text.empty() || *end || v < -2147483647L || v > 2147483647L)
    usageError("not a number: " + text);
  return static_cast<int>(v);
}

// Milliseconds of an option, from least to a minute.
int msOption(const std::string& opt, const std::string& text, int least)
{
  // Parsing and range fail separately: text that is no number ends in number(), a number outside
  // least to 60000 ends here with the option's name in the message. Callers pass 1 as least where
  // a zero is to be refused.
  int ms = number(text);
  if (ms < least || ms > 60000)
    usageError("bad " + opt + " " + std::to_string(ms));
  return ms;
}

// WxH, each side 1 to 16384.
void sizeOption(const std::string& text, int& width, int& height)
{
  int w = 0, h = 0;
  // The count of conversions finds a missing half: "640" converts one number and is refused,
  // "640x480" converts two.
  if (sscanf(text.c_str(), "%dx%d", &w, &h) != 2 || w < 1 || h < 1 || w > 16384 || h > 16384)
    usageError("bad size " + text);
  // The results are stored after the checks, so the caller's fields keep their defaults until a
  // whole size is known to be good.
  width = w;
  height = h;
}

// Turns the exception for malformed hex into the usual usage error. Options are read outside
// main's try block, so an exception that got past here would end the program without a message
// about the option.
Bytes hexOption(const std::string& hex)
{
  try {
    return hexBytes(hex);
  } catch (const std::invalid_argument&) {
    usageError("bad hex data " + hex);
  }
}

// Cuts at commas and keeps what lies between them: "16,22" gives "16" and "22". An empty list
// gives no items and a trailing comma adds none, but two commas in a row give an empty item, which
// number() then refuses.
std::vector<std::string> split(const std::string& list)
{
  std::vector<std::string> items;
  size_t start = 0;
  // After the last item start is one past the end of the list, which ends the loop. That is also
  // why an empty list does not enter it.
  while (start < list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos)
      comma = list.size();
    items.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return items;
}

// WxH,WxH,... each side as sizeOption takes it.
std::vector<std::pair<int, int>> sizeListOption(const std::string& text)
{
  std::vector<std::pair<int, int>> sizes;
  for (const std::string& item : split(text)) {
    // The element is added first so that sizeOption can write its two sides in place through
    // references.
    sizes.emplace_back();
    sizeOption(item, sizes.back().first, sizes.back().second);
  }
  // A given option thus yields at least one size, and an empty list in the configuration means
  // that the option was not used. The check of --resize-on-format-change in main relies on this.
  if (sizes.empty())
    usageError("no size in " + text);
  return sizes;
}

// What the script in main does on its own once the first full request is in, as opposed to
// ServerConfig, which governs how the server answers. Strings are off when empty; numbers are off
// below zero, because zero is a meaningful value for them.
struct Actions {
  // Tells main whether to wait for a first full request. The fields that merely shape another
  // action, cutTextOnInput, floodSizes and floodRect, do not count. A clipboard text counts even
  // if it is held back for input, so in that case main waits for the full request first and for
  // the input after it.
  bool any() const
  {
    return bell || closeAfterUpdate || resetAfterUpdate || !cutText.empty() || !closeMessage.empty() ||
           cutRectAfter >= 0 || sizeFlood >= 0 || cursorFlood >= 0 || mixedFlood >= 0;
  }
  // Empty means no text. Whether it goes out after the first full request or after the first input
  // is decided by cutTextOnInput.
  std::string cutText;
  bool cutTextOnInput = false;
  bool bell = false;
  bool closeAfterUpdate = false;
  bool resetAfterUpdate = false;
  std::string closeMessage;
  // Bytes of pixels to let through before the hang-up. Zero is valid and sends the rectangle's
  // header alone, so -1 stands for no cut.
  long cutRectAfter = -1;
  // Messages a second; 0: without pause; below 0: none.
  int sizeFlood = -1;
  // The size flood's sizes in turn; empty: squares of 512 to 8192.
  std::vector<std::pair<int, int>> floodSizes;
  // Has an effect within the size flood alone, where floodSize reads it.
  bool floodRect = false;
  // Both this and mixedFlood use the convention of sizeFlood: zero runs without pause, a negative
  // value is off.
  int cursorFlood = -1;
  int mixedFlood = -1;
};

// The connection ending inside a large rectangle: its header and the first
// bytes of its pixels, then the hang-up.
void sendCutRect(ScriptedServer& server, size_t bytes)
{
  Image image = server.image();
  Rect all{0, 0, image.width(), image.height()};
  // Encoded in the format the client uses at this moment, so the number of bytes in the picture,
  // and with it the upper limit of the cut, depends on that format.
  Bytes pixels = encodeRaw(image, all, server.clientFormat());
  // At least one byte is held back, or the client would see a complete update followed by an
  // ordinary close. A 640x480 picture at 4 bytes a pixel has 1228800 bytes, so at most 1228799 are
  // sent.
  size_t sent = std::min(bytes, pixels.size() - 1);
  WireWriter update;
  // A FramebufferUpdate header: message type 0, a padding byte and one rectangle at 0,0. It states
  // the full width and height although fewer pixels follow, which makes the client wait for the
  // rest.
  update.u8(0).u8(0).u16(1).u16(0).u16(0).u16(all.w).u16(all.h).s32(encoding::Raw);
  update.bytes(pixels.data(), sent);
  // Sent as finished bytes in the plain message layout, which is why main refuses this action for
  // framed versions.
  server.sendRaw(update.take());
  server.closeConnection();
}

// Pushes next(0), next(1), ... until the client has gone: rate a second, or
// without pause (0), keeping only a few messages queued so that they go as
// fast as the client reads.
void flood(ScriptedServer& server, int rate, const std::function<std::vector<UpdateRect>(int)>& next)
{
  using Clock = std::chrono::steady_clock;
  // Due times are measured from this point on a steady clock, so a change of the system time does
  // not disturb the rate.
  const Clock::time_point start = Clock::now();
  // A zero timeout makes this a poll: the loop ends as soon as there is no client in session,
  // which is the normal end of a flood.
  for (int i = 0; server.waitForSession(Timeout{0}); i++) {
    // Sleeping until a time counted from the start, rather than for a fixed span, keeps delays
    // from adding up: at 50 a second message 3 is due 60000 microseconds after the start even if
    // message 2 was late. The 64-bit product matters from i = 2148 on, where 32 bits would
    // overflow. Rate 0 skips the division as well as the sleep.
    if (rate > 0)
      std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(i) * 1000000 / rate));
    // Holds the next message while more than 16 are unsent, so memory stays bounded with a slow
    // client. The session is tested here too, because the queue of a client that has gone may not
    // drain and the wait would not end.
    while (server.unsent() > 16 && server.waitForSession(Timeout{0}))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The client can go between the poll above and the send. An exception from that, or from a
    // send made inside next(i), ends the flood quietly; passed on, it would reach main's handler
    // and turn a normal hang-up into exit status 1.
    try {
      server.sendUpdate(next(i));
    } catch (const std::exception&) {
      return;
    }
  }
}

// Gives the update for step i of the size flood, as flood() asks for it. It depends on i and the
// options alone, so a run can be repeated exactly.
std::vector<UpdateRect> floodSize(const Actions& actions, int i)
{
  // Squares in sixteen steps of 512: i = 0 gives 512, i = 15 gives 8192, and i = 16 starts again
  // at 512.
  int width = 512 * (1 + i % 16), height = width;
  // A given list replaces the squares and is used in rotation: with 8192x8192,1x1 every odd i
  // gives 1x1.
  if (!actions.floodSizes.empty())
    std::tie(width, height) = actions.floodSizes[i % actions.floodSizes.size()];
  // A size change carries the new size in the rectangle's own width and height, so its body is
  // empty.
  std::vector<UpdateRect> update = {UpdateRect::withBody({0, 0, width, height}, encoding::DesktopSize, {})};
  // The pixel follows the size change in the same update, so it has to fit the new size. One pixel
  // at 0,0 fits as long as neither side is zero.
  if (actions.floodRect && width > 0 && height > 0)
    update.push_back(UpdateRect::picture({0, 0, 1, 1}, encoding::Raw));
  return update;
}

// The step number shifts both the pixel pattern and the position passed with the shape, so that
// neighbouring steps differ and a client cannot reuse the shape before.
std::vector<UpdateRect> floodCursor(int i)
{
  // Two colours and a mask, as most pointers are, each shape its own; with
  // alpha, in a format of its own: the client's may change meanwhile.
  Image shape(32, 32);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      // Black where x * y + i is divisible by 3, white elsewhere. The pixel at 1,1 is white for i
      // = 0 and i = 1 and black for i = 2.
      uint8_t level = (x * y + i) % 3 ? 255 : 0;
      // One pixel in five along a row is fully transparent and the others fully opaque, with no
      // levels between, so the alpha channel can be reduced to a mask without loss.
      shape.at(x, y) = Rgba{level, level, level, uint8_t((x + y + i) % 5 ? 255 : 0)};
    }
  // The two coordinates step through a 32x32 grid and stay within 0 to 31, inside the shape: i =
  // 33 gives 1,1. They repeat after 1024 steps.
  return {UpdateRect::alphaCursor(i % 32, (i / 32) % 32, shape)};
}

// Updates whose damage stays thousands of separate rectangles, between
// bells, clipboard texts and cursor shapes.
void mixedFlood(ScriptedServer& server, int rate)
{
  const Image image = server.image();
  // Built once and returned again for each turn, so the layout work is not part of the pace. It
  // holds positions and an encoding, with no pixels prepared here.
  std::vector<UpdateRect> board;
  // Squares that would cross the right or lower edge are left out, so that every rectangle lies
  // within the picture. At 640x480 there are 60 rows of 40 squares, 2400 rectangles in one update.
  for (int y = 0; y + 8 <= image.height(); y += 8)
    for (int x = (y / 8) % 2 * 8; x + 8 <= image.width(); x += 16)
      board.push_back(UpdateRect::picture({x, y, 8, 8}, encoding::Raw));
  // Counted apart from i because one call of the lambda can take several steps. Step 0 returns the
  // board for i = 0; the call for i = 1 runs through bell, text "flood 1" and cursor; i = 2 is the
  // board again.
  int step = 0;
  flood(server, rate, [&](int i) {
    // A bell and a clipboard text are messages of their own, not updates that flood() could send.
    // They go out directly here and the loop runs on until a step has an update to return. The
    // rate therefore paces boards and cursors, and the bell and text go just ahead of a cursor
    // without a wait of their own.
    for (;;) {
      switch (step++ % 4) {
      case 0:
        return board;
      case 1:
        server.sendBell();
        break;
      case 2:
        server.sendCutText("flood " + std::to_string(i));
        break;
      default:
        return floodCursor(i);
      }
    }
  });
}

// Waits for the signals every thread blocks: SIGUSR1 hangs up on the
// client each time it comes; SIGUSR2, sent with a number by sigqueue,
// prints "#<number> " and the session's progress (ScriptedServer::Progress)
// as one line. Going, it ends that thread before the server goes.
class OnSignals {
public:
  // beforeProgress: waits until what the server's script has to push for
  // the messages recorded so far is pushed.
  OnSignals(ScriptedServer& server, const std::function<void()>& beforeProgress)
    : thread_([this, &server, beforeProgress] {
        // sigwaitinfo takes signals that are blocked; an unblocked SIGUSR1 or SIGUSR2 would have
        // its default effect and end the process. Hence blockSignals has to run before this object
        // is made.
        sigset_t set = signals();
        for (;;) {
          siginfo_t info{};
          // The stop flag is read after waking and before the signal is looked at, so the SIGUSR1
          // from the destructor ends the thread and does not count as a request to hang up. A
          // failed wait ends the thread as well.
          if (sigwaitinfo(&set, &info) < 0 || stopping_)
            return;
          if (info.si_signo == SIGUSR1) {
            server.closeConnection();
          } else {
            // Comes before the progress is read, or the figures could leave out a bell or text
            // that an already recorded request is about to set off. A SIGUSR1 that arrives
            // meanwhile stays pending and is acted on after the line is printed.
            beforeProgress();
            // The number sent with the signal is repeated in the line, so the sender can match an
            // answer to its question.
            printf("#%d %s\n", info.si_value.sival_int, server.progress().line().c_str());
            // Stdout is fully buffered when it is a pipe, and the test reading it would otherwise
            // wait for a line that sits in the buffer.
            fflush(stdout);
          }
        }
      })
  {
  }
  ~OnSignals()
  {
    // Set before the signal is sent, so that the thread finds it true when the signal wakes it.
    stopping_ = true;
    // Directed at this one thread and not the process. If the thread is busy, the blocked signal
    // stays pending for it and its next sigwaitinfo returns at once, so the wake-up is not lost.
    pthread_kill(thread_.native_handle(), SIGUSR1);
    // The thread uses the server and the callback by reference to objects in main, so it has to be
    // finished before those are destroyed.
    thread_.join();
  }

  // Before any thread starts, so that all of them inherit the mask.
  static void blockSignals()
  {
    sigset_t set = signals();
    // Sets the mask of the calling thread; threads started later inherit it. A thread begun
    // earlier would still take the signals with their default effect.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
  }

private:
  // One source for both the blocked set and the awaited set, which have to be the same: a signal
  // awaited but not blocked could end the process, one blocked but not awaited would go unnoticed.
  static sigset_t signals()
  {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    sigaddset(&set, SIGUSR2);
    return set;
  }

  // Declared ahead of thread_ because members are initialised in this order and the thread reads
  // the flag as soon as it runs. With the two swapped it could read the flag before it is set up.
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

} // namespace

// Runs in three stages: the options are read into config and actions, combinations that cannot
// work are refused, then the server runs while this thread plays the script in actions and waits
// for the clients to leave. Returns 0 at the end, 1 for a failure at run time; usage errors exit
// with 2 before anything listens.
int main(int argc, char** argv)
{
  ServerConfig config;
  Actions actions;
  // With 0 the system picks the port, so the number to connect to is the one printed from
  // server.port(), not this variable.
  int port = 0;
  std::string recordPath, imageName = "pattern";
  // Remembers that an --sso-offer has been seen, so that the first one drops the default offer and
  // later ones add to the list.
  bool ssoOffered = false;
  // The major version announced, kept as a number for the checks after the loop: 4 and up is
  // framed, below it plain. It starts at 3 to agree with the default version 3.8.
  int announcedMajor = 3;

  for (int i = 1; i < argc; i++) {
    std::string opt = argv[i];
    // Takes the argument after the option and moves i onto it, so the loop does not read it as an
    // option. It may be called once per option at most; a value that begins with dashes is taken
    // as it stands.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc)
        usageError(opt + " needs a value");
      return argv[++i];
    };
    if (opt == "--port")
      port = number(value());
    else if (opt == "--listen")
      config.listenAddress = value();
    else if (opt == "--version") {
      std::string v = value();
      int major = 0, minor = 0;
      // The limit of 999 keeps both parts within the three digits that the version message has for
      // them.
      if (sscanf(v.c_str(), "%d.%d", &major, &minor) != 2 || major < 0 || major > 999 ||
          minor < 0 || minor > 999)
        usageError("bad version " + v);
      char line[16];
      // The RFB version message has a fixed length of 12 bytes, hence the zero padding: "3.8"
      // becomes "RFB 003.008" and a newline, "3.889" becomes "RFB 003.889" and a newline. With the
      // terminator that is 13 of the 16 bytes.
      snprintf(line, sizeof(line), "RFB %03d.%03d\n", major, minor);
      config.version = line;
      announcedMajor = major;
    } else if (opt == "--security") {
      // The option replaces the default types instead of adding to them. An empty value leaves the
      // list empty, which is how a refused connection is asked for.
      config.securityTypes.clear();
      for (const std::string& t : split(value())) {
        if (t == "none")
          config.securityTypes.push_back(kSecNone);
        else if (t == "zorauth")
          config.securityTypes.push_back(kSecZorAuth);
        else
          config.securityTypes.push_back(static_cast<uint8_t>(number(t)));
      }
    } else if (opt == "--password")
      config.password = value();
    else if (opt == "--user")
      config.user = value();
    else if (opt == "--ticket")
      config.ticket = hexOption(value());
    else if (opt == "--s3") {
      std::string v = value();
      // Split at the first colon; both halves then have to be hex.
      size_t colon = v.find(':');
      if (colon == std::string::npos)
        usageError("bad s3 " + v);
      config.s3Id = hexOption(v.substr(0, colon));
      config.s3Secret = hexOption(v.substr(colon + 1));
    } else if (opt == "--sso-offer") {
      // Without this clearing the default offer would stay in front of the ones asked for. After
      // it, "-" as the sole value leaves no offers.
      if (!ssoOffered)
        config.ssoOffers.clear();
      ssoOffered = true;
      std::string v = value();
      // The first colon separates the two parts, so a principal may hold further colons. Without a
      // colon the principal is empty.
      size_t colon = v.find(':');
      if (v != "-")
        config.ssoOffers.push_back({v.substr(0, colon),
                                    colon == std::string::npos ? "" : v.substr(colon + 1)});
    }
    else if (opt == "--suites") {
      // A given list replaces the default suites, and its order is kept.
      config.cipherSuites.clear();
      for (const std::string& t : split(value()))
        config.cipherSuites.push_back(number(t));
    } else if (opt == "--rsa-key") {
      std::ifstream file(value());
      std::string hex((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      // Key files may be wrapped over several lines or end in a newline; with the white space gone
      // one run of hex text is left.
      hex.erase(std::remove_if(hex.begin(), hex.end(), ::isspace), hex.end());
      // A file that cannot be opened reads as empty, so this one check covers a missing file and a
      // blank one. argv[i] is the file name by now, since value() moved i.
      if (hex.empty())
        usageError("no key in " + std::string(argv[i]));
      config.rsaKey = hex;
    } else if (opt == "--auth-request") {
      std::string v = value();
      size_t colon = v.find(':');
      if (colon == std::string::npos)
        usageError("bad AuthRequest " + v);
      ServerConfig::AuthRequest request;
      // A value such as 1:1=0101 is read as required, then one method with number 1 and the two
      // data bytes 01 01. A first number other than zero makes the request required.
      request.required = number(v.substr(0, colon)) != 0;
      for (const std::string& entry : split(v.substr(colon + 1))) {
        // Without an equals sign eq is npos, the data is empty and substr(0, eq) takes the whole
        // entry as the method's number.
        size_t eq = entry.find('=');
        Bytes data = hexOption(eq == std::string::npos ? "" : entry.substr(eq + 1));
        request.methods.push_back({number(entry.substr(0, eq)), data});
      }
      config.authRequests.push_back(request);
    } else if (opt == "--signed-endpoint")
      config.signedEndpoint = value();
    else if (opt == "--auth-result")
      config.securityResult = static_cast<uint32_t>(number(value()));
    else if (opt == "--failure-reason")
      config.failureReason = value();
    else if (opt == "--size")
      sizeOption(value(), config.width, config.height);
    else if (opt == "--resize-first")
      sizeOption(value(), config.resizeFirstWidth, config.resizeFirstHeight);
    else if (opt == "--resize-on-format-change")
      config.resizeOnFormatChange = sizeListOption(value());
    else if (opt == "--resize-mapped-answers")
      config.resizeMappedAnswers = sizeListOption(value());
    else if (opt == "--resize-partial-answers") {
      // Fills the same list as --resize-mapped-answers; the flag then limits it to answers for
      // part of the screen.
      config.resizeMappedAnswers = sizeListOption(value());
      config.resizePartialOnly = true;
    }
    else if (opt == "--throttle") {
      config.throttleKbps = number(value());
      if (config.throttleKbps < 1)
        usageError("bad --throttle " + std::to_string(config.throttleKbps));
    } else if (opt == "--latency")
      config.latencyMs = msOption("--latency", value(), 0);
    else if (opt == "--name")
      config.desktopName = value();
    else if (opt == "--format") {
      std::string v = value();
      if (!WirePixelFormat::fromName(v, config.format))
        usageError("unknown pixel format " + v);
    } else if (opt == "--image")
      imageName = value();
    else if (opt == "--encoding")
      config.answerEncoding = encodingByName(value());
    else if (opt == "--fill-solid")
      config.fillSolid = true;
    else if (opt == "--whole-screen-zrle")
      config.wholeScreenZrle = true;
    else if (opt == "--refresh-ticks")
      config.refreshTicks = true;
    else if (opt == "--one-write-ticks")
      config.oneWriteTicks = true;
    else if (opt == "--defer-answers")
      config.deferAnswers = true;
    else if (opt == "--slow-ticks") {
      // Slow ticks are the deferred answers with another range of delays, so this option also
      // counts as --defer-answers in the checks below.
      config.deferAnswers = true;
      config.deferLeastMs = ServerConfig::kSlowTickLeastMs;
      config.deferMostMs = ServerConfig::kSlowTickMostMs;
    } else if (opt == "--resize-before-probe" || opt == "--resize-for-probe") {
      // The two options share one size and differ in the flag alone, so when both are given the
      // later one decides.
      sizeOption(value(), config.resizeBeforeProbeWidth, config.resizeBeforeProbeHeight);
      config.resizeAnswersProbe = opt == "--resize-for-probe";
    }
    else if (opt == "--echo-keys")
      config.echoKeys = true;
    else if (opt == "--rect-pause")
      config.rectPauseMs = msOption("--rect-pause", value(), 0);
    else if (opt == "--unasked-band")
      config.unaskedBandMs = msOption("--unasked-band", value(), 1);
    else if (opt == "--answer-held-late")
      config.answerHeldLate = true;
    else if (opt == "--held-late-wait")
      config.heldLateWaitMs = msOption("--held-late-wait", value(), 1);
    else if (opt == "--late-probe-row")
      config.lateProbeRowMs = msOption("--late-probe-row", value(), 1);
    else if (opt == "--unasked-before-probe")
      config.unaskedBeforeProbe = true;
    else if (opt == "--repeat-first-answer")
      config.repeatFirstAnswer = true;
    else if (opt == "--repeat-partial-answers")
      config.repeatPartialAnswers = true;
    else if (opt == "--late-replies")
      config.lateRepliesMs = msOption("--late-replies", value(), 0);
    else if (opt == "--cycle-frames")
      config.cycleFrames = number(value());
    else if (opt == "--cycle-rect-side") {
      config.cycleRectSide = number(value());
      // The upper limit is what a rectangle's 16-bit width and height can hold.
      if (config.cycleRectSide < 1 || config.cycleRectSide > 65535)
        usageError("bad --cycle-rect-side " + std::to_string(config.cycleRectSide));
    }
    else if (opt == "--answer") {
      std::string v = value();
      if (v == "never")
        config.answer = UpdateAnswer::Never;
      else if (v == "full")
        config.answer = UpdateAnswer::NonIncremental;
      else if (v == "every")
        config.answer = UpdateAnswer::Every;
      else
        usageError("bad --answer " + v);
    } else if (opt == "--announce-encodings") {
      // Adds to the list without clearing it, so the option can be repeated.
      for (const std::string& e : split(value()))
        config.announcedEncodings.push_back(number(e));
    } else if (opt == "--extensions")
      config.extensions = split(value());
    else if (opt == "--read-storage")
      config.storageCopy = value();
    else if (opt == "--chat-flags")
      config.chatFlagsOnOpen = number(value());
    else if (opt == "--chat-flags-on-enable")
      config.chatFlagsOnEnable = number(value());
    else if (opt == "--chat-flags-on-line")
      config.chatFlagsOnLine = number(value());
    else if (opt == "--connections")
      config.connections = number(value());
    else if (opt == "--cut-text")
      actions.cutText = value();
    else if (opt == "--cut-text-file") {
      std::string path = value();
      // Opened as binary so that the bytes reach the clipboard message without translation of line
      // ends.
      std::ifstream in(path, std::ios::binary);
      if (!in)
        usageError("cannot read " + path);
      actions.cutText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    else if (opt == "--cut-text-on-input")
      actions.cutTextOnInput = true;
    else if (opt == "--bell")
      actions.bell = true;
    else if (opt == "--close-after-update")
      actions.closeAfterUpdate = true;
    else if (opt == "--reset-after-update")
      actions.resetAfterUpdate = true;
    else if (opt == "--size-flood" || opt == "--cursor-flood") {
      // Both floods take a rate from zero up, and the conditional expression below picks the field
      // to store it in. A negative rate is refused because it would silently mean no flood.
      int rate = number(value());
      if (rate < 0)
        usageError("bad " + opt + " " + std::to_string(rate));
      (opt == "--size-flood" ? actions.sizeFlood : actions.cursorFlood) = rate;
    }
    else if (opt == "--flood-sizes") {
      // Not sizeOption, whose range is 1 to 16384: the flood is meant to reach sizes of 0 and up
      // to 65535, the limit of the 16-bit fields.
      for (const std::string& item : split(value())) {
        int w = -1, h = -1;
        char rest = 0;
        // The %c catches trailing text: "8x8" converts two values, "8x8z" three, and anything but
        // two is refused.
        if (sscanf(item.c_str(), "%dx%d%c", &w, &h, &rest) != 2 || w < 0 || h < 0 || w > 65535 ||
            h > 65535)
          usageError("bad size " + item);
        actions.floodSizes.emplace_back(w, h);
      }
    } else if (opt == "--flood-rect")
      actions.floodRect = true;
    else if (opt == "--mixed-flood") {
      actions.mixedFlood = number(value());
      if (actions.mixedFlood < 0)
        usageError("bad --mixed-flood " + std::to_string(actions.mixedFlood));
    }
    else if (opt == "--cut-rect") {
      actions.cutRectAfter = number(value());
      if (actions.cutRectAfter < 0)
        usageError("bad --cut-rect " + std::to_string(actions.cutRectAfter));
    } else if (opt == "--close-message")
      actions.closeMessage = value();
    else if (opt == "--record")
      recordPath = value();
    else if (opt == "--pace-record") {
      // Takes effect while the options are still being read, unlike --record, whose file is opened
      // after the checks.
      std::string path = value();
      if (!recordPaceLossesIn(path))
        usageError("cannot write " + path);
    }
    else if (opt == "--printer-folder")
      config.printerFolder = value();
    else if (opt == "--print-job")
      config.printJobs.push_back(value());
    else if (opt == "--share-folder")
      config.shareFolder = value();
    else if (opt == "--share-flags")
      config.shareFlags = static_cast<uint32_t>(number(value()));
    else if (opt == "--share-name")
      config.shareName = value();
    else if (opt == "--share-stall")
      config.ftServeLimit = static_cast<uint64_t>(number(value()));
    else if (opt == "--fetch-folder")
      config.fetchFolder = value();
    else if (opt == "--help") {
      // Leaves at once, so options after --help are not looked at, while a bad one before it has
      // already ended the program.
      fputs(kUsage, stdout);
      return 0;
    } else
      usageError("unknown option " + opt);
  }

  // Echoes answer the incremental requests only that the server leaves to
  // its script.
  if (config.echoKeys && config.answer != UpdateAnswer::NonIncremental)
    usageError("--echo-keys needs --answer full");
  // Checked after the loop because --answer and --version may come after this option on the
  // command line.
  if (config.answerHeldLate && (config.answer != UpdateAnswer::NonIncremental || announcedMajor >= 4))
    usageError("--answer-held-late needs --answer full and a plain version (3.x)");
  // The three excluded options put an answer off to a later moment, which contradicts a first
  // answer sent at once.
  if (config.repeatFirstAnswer && (config.refreshTicks || config.oneWriteTicks || config.deferAnswers))
    usageError("--repeat-first-answer answers at once: no --refresh-ticks, --one-write-ticks or --defer-answers");
  // Each is a different rule for when an answer goes out, so at most one can hold. The booleans
  // add up as 0 or 1. --slow-ticks sets deferAnswers and is covered too.
  if (config.refreshTicks + config.oneWriteTicks + config.deferAnswers > 1)
    usageError("--refresh-ticks, --one-write-ticks and --defer-answers do not combine");

  // An answer of the picture, which keeps its size, could exceed the
  // desktop's size of the moment.
  if (actions.sizeFlood >= 0)
    config.answer = UpdateAnswer::Never;

  // Its rectangle is in the plain form: on a framed version it would be
  // garbage rather than a message cut short.
  if (actions.cutRectAfter >= 0 && announcedMajor >= 4)
    usageError("--cut-rect needs a plain version (3.x)");
  // The sizes are sent in reply to the flagged request and sync of a format change, which belong
  // to the framed versions.
  if (!config.resizeOnFormatChange.empty() && announcedMajor < 4)
    usageError("--resize-on-format-change needs a framed version (4.x, 5.0)");

  FILE* record = nullptr;
  if (!recordPath.empty()) {
    // Opened after the option checks, because mode "w" empties the file: a mistyped command line
    // leaves an earlier record as it was.
    record = fopen(recordPath.c_str(), "w");
    if (!record) {
      perror(recordPath.c_str());
      return 1;
    }
  }
  // This and record are declared outside the try block and so outlive the server, whose onMessage
  // callback uses both by reference.
  std::mutex recordMutex;
  config.onMessage = [&](const ClientMessage& m) {
    if (!record)
      return;
    // Keeps the write and the flush of a line together if messages are reported from more than one
    // thread.
    std::lock_guard<std::mutex> lock(recordMutex);
    fprintf(record, "%s\n", m.toString().c_str());
    // A test reads the file while the server runs, so a line has to be there as soon as its
    // message is recorded.
    fflush(record);
  };

  // Has to stay ahead of the server's construction, so that threads started there have the signals
  // blocked and leave them to the OnSignals thread.
  OnSignals::blockSignals();
  try {
    // A picture file is loaded inside the try block, so an unreadable one is reported by the
    // handler below with exit status 1. For "pattern" config.image is left alone.
    if (imageName != "pattern")
      config.image = Image::loadPpm(imageName);
    // Declared before the OnSignals object, so it is destroyed after it: the signal thread, which
    // calls into the server, is joined first. An exception on the way out keeps the same order.
    ScriptedServer server(config, port);
    auto fullRequest = [](const ClientMessage& m) {
      return m.kind == ClientMessage::Kind::FramebufferUpdateRequest && !m.incremental;
    };
    // The end of the connection is included so that a client that leaves without any input ends
    // the wait, which would otherwise last the full timeout.
    auto inputOrEnd = [](const ClientMessage& m) {
      return m.kind == ClientMessage::Kind::KeyEvent || m.kind == ClientMessage::Kind::PointerEvent ||
             m.kind == ClientMessage::Kind::Disconnected;
    };
    // The option has no effect without a text to send.
    const bool onInput = actions.cutTextOnInput && !actions.cutText.empty();
    // The actions below, which the message that sets them off was recorded
    // before, count as its answers; floods never end, and are none.
    std::atomic<bool> afterUpdateSent{!actions.any()}, afterInputSent{!onInput};
    // The callback holds the progress line back while a trigger has been recorded but its actions
    // are not yet pushed. With --bell it passes at once before the first full request, waits
    // between that request and the bell, and passes again afterwards. A flag that starts true, for
    // a script with nothing to do, does not hold anything back.
    OnSignals signals(server, [&] {
      waitUntil([&] {
        return (afterUpdateSent || server.count(fullRequest) == 0) && (afterInputSent || server.count(inputOrEnd) == 0);
      });
    });
    // Printed once the server and the signal thread are both in place, so a test that has read
    // this line may connect and send signals right away. The flush matters because the reader is
    // usually a pipe.
    printf("PORT %d\n", server.port());
    fflush(stdout);

    // A day in milliseconds, 86400000, which fits an int. It bounds the waits below in place of a
    // true endless wait.
    const Timeout forever{24 * 3600 * 1000};
    if (actions.any()) {
      if (server.waitFor(fullRequest, forever)) {
        // The order of these steps is part of the behaviour: text, bell and close message are
        // handed over before a step that ends the connection, as after that there would be no
        // client to take them.
        if (!actions.cutText.empty() && !actions.cutTextOnInput)
          server.sendCutText(actions.cutText);
        if (actions.bell)
          server.sendBell();
        if (!actions.closeMessage.empty())
          server.sendClose(actions.closeMessage, true, false, "Closed");
        if (actions.closeAfterUpdate)
          server.closeConnection();
        if (actions.resetAfterUpdate)
          server.resetConnection();
        if (actions.cutRectAfter >= 0)
          sendCutRect(server, static_cast<size_t>(actions.cutRectAfter));
        // Set before the floods, which do not return until the client goes. Set after them, a
        // SIGUSR2 during a flood would get its line late.
        afterUpdateSent = true;
        // Floods run in this thread one after the other: a second kind starts when the one before
        // has returned.
        if (actions.sizeFlood >= 0)
          flood(server, actions.sizeFlood, [&](int i) { return floodSize(actions, i); });
        if (actions.cursorFlood >= 0)
          flood(server, actions.cursorFlood, floodCursor);
        if (actions.mixedFlood >= 0)
          mixedFlood(server, actions.mixedFlood);
      }
    }
    // Reached after the block above, whose wait for the first full request applies here too,
    // because a clipboard text makes any() true.
    if (onInput) {
      auto first = server.waitFor(inputOrEnd, forever);
      if (first && first->kind != ClientMessage::Kind::Disconnected) {
        server.sendCutText(actions.cutText);
        // The full picture makes the client send a new update request once it has worked through
        // the text before it, and a test can wait for that request. The marker for the client's
        // own choice is no real encoding, so Raw takes its place, which RFB clients have to
        // support.
        server.sendFullPicture(config.answerEncoding == ServerConfig::kFirstClientEncoding
                                 ? encoding::Raw
                                 : config.answerEncoding);
      }
      // Set even if the client left or the wait ran out, since nothing more will be sent for input
      // and a progress line must not wait for it.
      afterInputSent = true;
    }
    // No limit becomes a count that cannot be reached, so the wait below then runs until its
    // timeout or until the process is ended from outside.
    size_t clients = config.connections > 0 ? static_cast<size_t>(config.connections) : SIZE_MAX;
    // Counts disconnects over the whole run, those during the script above included, so a client
    // that left during a flood is not waited for again.
    server.waitForCount(is(ClientMessage::Kind::Disconnected), clients, forever);
  } catch (const std::exception& e) {
    fprintf(stderr, "zor-scripted-server: %s\n", e.what());
    return 1;
  }
  // The server went out of scope with the try block, so onMessage can no longer write to the file
  // when it is closed.
  if (record)
    fclose(record);
  return 0;
}
