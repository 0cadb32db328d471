// Writes the seed corpora of the fuzz targets, one folder per target under
// the folder given, from the test encoders and the scripted servers' own
// code: valid messages of every kind, in the layout each target reads
// (FuzzInput.h and the comment at the top of each target).

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/rdr/Exception.h"
#include "lib2/crypto/standalone/PasswordObfuscation.h"
#include "lib2/plat/XmlConfig.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/SecFactories.h"
#include "tests/fuzz/SeededRandom.h"
#include "libs/ft/ActiveShareAutoDownloader.h"
#include "libs/rfb/IdList.h"
#include "libs/rfb/SecTypes.h"
#include "tests/libs/ft/FtHarness.h"
#include "tests/support/ArdServer.h"
#include "tests/support/Deflater.h"
#include "tests/support/EncoderSet.h"
#include "tests/support/Encodings.h"
#include "tests/support/FileTransfer.h"
#include "tests/support/MassStorage.h"
#include "tests/support/Ra2Server.h"
#include "tests/support/RsaTestKeys.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>

using zorfuzz::Bytes;
using zorfuzz::append;
using zorfuzz::record;
using zortest::WirePixelFormat;
using zortest::WireWriter;
namespace enc = zortest::encoding;
namespace pdu = zortest::filetransfer;

namespace {

  // Set by main before any generator runs; save puts each target's folder directly below it.
  std::string root;

  // Makes the target's folder on demand. The result of mkdir is ignored because the folder is
  // there from the second seed on; a folder that could not be made shows up when fopen fails. A
  // second seed of the same target and name replaces the first.
  void save(const std::string& target, const std::string& name, const Bytes& bytes) {
    std::string dir = root + "/" + target;
    mkdir(dir.c_str(), 0755);
    FILE* f = fopen((dir + "/" + name).c_str(), "wb");
    // fclose is checked too, since buffered bytes may reach the disk only then. Failure ends the
    // whole run with status 1, so that no truncated seed passes for a good one.
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
      perror(name.c_str());
      exit(1);
    }
  }

  // The bytes of s without a terminating zero. A leading zero byte has to come in as
  // std::string(1, '\0'), because a literal that starts with one would convert to an empty string.
  Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

  // --- the server's stream at 3.8 and 4.1, and at 5.0 ---

  // One server message as a type and body; a 3.8 stream sends the type as
  // one byte, the framed versions as a 16-bit type in one message.
  struct Message {
    // Wider than a byte: framed rectangles use types from 0x8000 up, which fit only the 16-bit
    // form.
    int type;
    Bytes body;
  };

  // A bell, {2, {}}, becomes the single byte 02 unframed, and the two bytes 00 02 passed through
  // zortest::frames when framed.
  Bytes onWire(const Message& m, bool framed) {
    if (framed) return zortest::frames(WireWriter().u16(static_cast<unsigned>(m.type)).bytes(m.body).take());
    Bytes out{static_cast<uint8_t>(m.type)};
    append(out, m.body);
    return out;
  }

  struct Rect {
    int x, y, w, h, encoding;
    Bytes body;
  };

  // An update: one message at 3.8; start, a message per rectangle and end
  // when framed.
  std::vector<Message> update(const std::vector<Rect>& rects, bool framed) {
    // The body after the type byte is one padding byte and a 16-bit rectangle count, so an update
    // of two rectangles starts 00 00 00 02 on the wire, counting the type that onWire adds.
    if (!framed) {
      WireWriter w;
      w.u8(0).u16(static_cast<unsigned>(rects.size()));
      for (const Rect& r : rects)
        w.u16(r.x).u16(r.y).u16(r.w).u16(r.h).s32(r.encoding).bytes(r.body);
      return {{0, w.take()}};
    }
    std::vector<Message> out{{4, {}}};
    // No count is sent here and no encoding field: the message type carries the low 15 bits of the
    // encoding under the top bit. Encoding 16 gives 0x8010, and a negative one such as -239 gives
    // 0xff11.
    for (const Rect& r : rects)
      out.push_back({0x8000 | (r.encoding & 0x7fff),
                     WireWriter().u16(r.x).u16(r.y).u16(r.w).u16(r.h).bytes(r.body).take()});
    out.push_back({5, {}});
    return out;
  }

  // The desktop size announced in ServerInit and the size of the test picture. The rectangles and
  // cursors of serverMessages are placed to fit inside it.
  const int width = 32, height = 24;

  // Every kind of message the server sends after ServerInit, by name.
  std::vector<std::pair<std::string, std::vector<Message>>> serverMessages(const WirePixelFormat& pf,
                                                                           bool framed) {
    // The picture and the encoders are made anew for each call, so one pixel format's seeds do not
    // continue the streams of another.
    zortest::Image picture = zortest::Image::testPattern(width, height);
    zortest::EncoderSet encoders(framed);
    std::vector<std::pair<std::string, std::vector<Message>>> all;
    for (int e : {enc::Raw, enc::RRE, enc::Hextile, enc::Zlib, enc::TRLE, enc::ZRLE, enc::JPEG,
                  enc::JRLE}) {
      // Two rectangles that touch only at a corner, (0,0)-(16,12) and (16,12)-(32,24). They are
      // encoded in the order they are sent, because Zlib and ZRLE continue one compressed stream
      // from rectangle to rectangle.
      std::vector<Rect> rects;
      for (const zortest::Rect& r : {zortest::Rect{0, 0, 16, 12}, zortest::Rect{16, 12, 16, 12}})
        rects.push_back({r.x, r.y, r.w, r.h, e, encoders.encode(e, picture, r, pf)});
      // serverStream picks out the picture seeds by the first eight letters of this name, so the
      // "encoding" prefix has to stay.
      all.push_back({"encoding" + std::to_string(e), update(rects, framed)});
    }
    // Copies from (0,0) to (8,8), so source and destination do not overlap.
    all.push_back({"copyrect", update({{8, 8, 8, 8, enc::CopyRect, zortest::encodeCopyRect(0, 0)}}, framed)});
    zortest::Image shape = zortest::Image::testPattern(8, 8);
    // For a cursor the rectangle's position is the hotspot, here (2,2) inside an 8 x 8 shape.
    all.push_back({"cursor", update({{2, 2, 8, 8, enc::Cursor, zortest::encodeCursor(shape, pf)}}, framed)});
    // The body names an encoding of its own before the pixels, and these are in a fixed RGBA
    // format, whatever pf is.
    Bytes alpha = WireWriter().s32(enc::Raw).bytes(encoders.encode(
      enc::Raw, shape, shape.bounds(), WirePixelFormat::rgba8888BigEndian())).take();
    all.push_back({"alphacursor", update({{2, 2, 8, 8, enc::CursorWithAlpha, alpha}}, framed)});
    all.push_back({"desktopsize", update({{0, 0, 40, 30, enc::DesktopSize, {}}}, framed)});
    WireWriter map;
    // Padding, first colour 0, four colours. Red rises through 0, 0x4000, 0x8000 and 0xc000 while
    // green falls from 0xffff to 0x3fff, so a mixed-up channel or index shows.
    map.u8(0).u16(0).u16(4);
    for (unsigned i = 0; i < 4; i++) map.u16(i * 0x4000).u16(0xffff - i * 0x4000).u16(0x8000);
    all.push_back({"colourmap", {{1, map.take()}}});
    all.push_back({"bell", {{2, {}}}});
    all.push_back({"cuttext", {{3, WireWriter().zeros(3).string32("clip board").take()}}});
    return all;
  }

  // The version line, the security stage with None, the init extensions
  // where framed (the server's own: DesktopName and EncodingList enabled
  // and used) and ServerInit: one record each.
  Bytes handshake(const char* version, const WirePixelFormat& pf, int w, int h,
                  const std::string& name) {
    // Character 6 is the last digit of the major version: "RFB 004.001\n" is framed, "RFB
    // 003.889\n" is not. The argument must have this twelve-character form.
    bool framed = version[6] == '4';
    Bytes out = record(text(version));
    // At 3.3 the server dictates the type as a 32-bit number; at 3.7 it lists one type and sends
    // no result for None; later versions, 3.889 and 4.0 among them, list it and send a 32-bit
    // result of 0. The security stage is not framed even at 4.x.
    if (strcmp(version, "RFB 003.003\n") == 0) append(out, record(WireWriter().u32(1).take()));
    else if (strcmp(version, "RFB 003.007\n") == 0) append(out, record({1, 1}));
    else append(out, record(WireWriter().u8(1).u8(1).u32(0).take()));
    WireWriter init;
    // Type 17 enables an extension by name and type 18 carries its data, so the enabling messages
    // go first. ServerInit has a message type, 16, only in the framed versions.
    if (framed) {
      for (const char* ext : {"DesktopName", "EncodingList"})
        append(out, record(onWire({17, WireWriter().string8(ext).u8(1).take()}, true)));
      append(out, record(onWire({18, WireWriter().string8("DesktopName").string8("early name").take()}, true)));
      append(out, record(onWire({18, WireWriter().string8("EncodingList").u32(3).s32(enc::ZRLE)
                                      .s32(enc::Raw).s32(enc::CopyRect).take()}, true)));
      init.u16(16);
    }
    init.u16(w).u16(h);
    pf.write(init);
    // The desktop name's length takes one byte when framed and four bytes otherwise, so a framed
    // name can have at most 255 bytes.
    if (framed) init.string8(name);
    else init.string32(name);
    // The type is already in init, so it is framed directly; onWire would put a second one before
    // it.
    append(out, record(framed ? zortest::frames(init.take()) : init.take()));
    return out;
  }

  // A stream cut into records, each at most what one record holds.
  Bytes records(const Bytes& stream) {
    Bytes out;
    // record drops what exceeds 0xffff bytes, so a longer stream must be cut first: 70000 bytes
    // become records of 65535 and 4465. An empty stream gives no record.
    for (size_t at = 0; at < stream.size(); at += 0xffff)
      append(out, record(Bytes(stream.begin() + static_cast<long>(at),
                               stream.begin() + static_cast<long>(std::min(stream.size(), at + 0xffff)))));
    return out;
  }

  // Seeds that play a whole connection begin with a 0 byte, those in which the server refuses it
  // with a 1. Per version, the first format gets all 15 kinds of message and the other five
  // formats get the eight encodings.
  void serverStream() {
    const std::pair<const char*, WirePixelFormat> formats[] = {
      {"rgb888", WirePixelFormat::rgb888()},   {"rgb565be", WirePixelFormat::rgb565BigEndian()},
      {"bgr233", WirePixelFormat::bgr233()},   {"pal8", WirePixelFormat::pal8()},
      {"rgb888p24", WirePixelFormat::rgb888Packed()}, {"rgb555", WirePixelFormat::rgb555()},
    };
    for (bool framed : {false, true}) {
      const char* version = framed ? "RFB 004.001\n" : "RFB 003.008\n";
      for (const auto& format : formats) {
        bool first = strcmp(format.first, "rgb888") == 0;
        for (const auto& kind : serverMessages(format.second, framed)) {
          // Every kind in the first format; the rest carry the pictures.
          if (!first && kind.first.compare(0, 8, "encoding") != 0) continue;
          Bytes seed{0};
          append(seed, handshake(version, format.second, width, height, "desk"));
          // One record per message, so here record and message boundaries agree, unlike in the
          // large ZRLE seed below.
          for (const Message& m : kind.second) append(seed, record(onWire(m, framed)));
          save("ServerStream", std::string(framed ? "4-" : "3-") + format.first + "-" + kind.first, seed);
        }
      }
      // A ZRLE rectangle large enough for the second inflate thread: 320 x
      // 256 pixels of noise, over 64 KiB compressed, over several records.
      zortest::Image noise(320, 256);
      // A fixed seed gives the same picture in every run and for both versions. Random pixels
      // hardly compress, which keeps the body large.
      std::mt19937 random(12345);
      for (int y = 0; y < noise.height(); y++)
        for (int i = 0; i < noise.width(); i++) {
          uint32_t x = random();
          noise.at(i, y) = {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8),
                            static_cast<uint8_t>(x >> 16), 255};
        }
      // One byte per pixel makes 81920 bytes of pixels, enough to stay above 65536 after
      // compression without a needlessly large seed.
      WirePixelFormat pf = WirePixelFormat::bgr233();
      zortest::EncoderSet encoders(framed);
      Bytes body = encoders.encode(enc::ZRLE, noise, noise.bounds(), pf);
      // The four extra bytes are the length field before the ZRLE data. A body that falls short
      // stops the run, because the seed would still be valid but no longer reach the code it is
      // meant for.
      if (body.size() < (1 << 16) + 4) {
        fprintf(stderr, "seed zrle: %zu bytes compressed, too few for the second thread\n", body.size());
        exit(1);
      }
      Bytes seed{0};
      append(seed, handshake(version, pf, noise.width(), noise.height(), "desk"));
      // The messages are joined before they are cut, so that a rectangle's data runs across record
      // boundaries.
      Bytes stream;
      for (const Message& m : update({{0, 0, noise.width(), noise.height(), enc::ZRLE, body}}, framed))
        append(stream, onWire(m, framed));
      append(seed, records(stream));
      save("ServerStream", std::string(framed ? "4-" : "3-") + "zrle-inflate-ahead", seed);
    }
    // The other versions' handshakes, and the ways the server refuses.
    for (const char* version : {"RFB 003.003\n", "RFB 003.007\n", "RFB 003.889\n", "RFB 004.000\n"}) {
      // The seed name takes the seven characters after "RFB ", such as 003.889. A bell follows the
      // handshake to show that ordinary messages are still understood after it.
      Bytes seed{0};
      append(seed, handshake(version, WirePixelFormat::rgb888(), width, height, "a desktop"));
      append(seed, record(onWire({2, {}}, version[6] == '4')));
      save("ServerStream", std::string("version-") + std::string(version + 4, 7), seed);
    }
    // Each part becomes one record, unframed even for 4.1. A type or type count of 0 is followed
    // by a reason at once. {1, 1} offers None alone, then result 1 means failed and 2 too many
    // attempts. At 3.7 a failure carries no reason text, so that seed ends with the result.
    const std::pair<const char*, std::vector<Bytes>> refusals[] = {
      {"3.3", {text("RFB 003.003\n"), WireWriter().u32(0).string32("no entry").take()}},
      {"3.8-no-types", {text("RFB 003.008\n"), WireWriter().u8(0).string32("too busy").take()}},
      {"3.8-failed", {text("RFB 003.008\n"), {1, 1}, WireWriter().u32(1).string32("wrong").take()}},
      {"3.8-too-many", {text("RFB 003.008\n"), {1, 1}, WireWriter().u32(2).string32("again").take()}},
      {"3.7-failed", {text("RFB 003.007\n"), {2, 2, 1}, WireWriter().u32(1).take()}},
      {"4.1-failed", {text("RFB 004.001\n"), {1, 1}, WireWriter().u32(1).string32("no").take()}},
    };
    for (const auto& refusal : refusals) {
      Bytes seed{1};
      for (const Bytes& part : refusal.second) append(seed, record(part));
      save("ServerStream", std::string("refused-") + refusal.first, seed);
    }
  }

  void rfb5Stream() {
    int suite = 0;
    for (const auto& kind : serverMessages(WirePixelFormat::rgb888(), true)) {
      // The low bits of the first byte are a number from 0 to 2, dealt out in turn so that the 15
      // kinds are spread evenly over all three. The top bit is clear here and set in the seeds
      // that begin with authentication.
      Bytes seed{static_cast<uint8_t>(suite++ % 3)};
      for (const Message& m : kind.second)
        append(seed, record(WireWriter().u8(0).u16(static_cast<unsigned>(m.type)).bytes(m.body).take()));
      save("Rfb5Stream", kind.first, seed);
    }
    // From the authentication requests: the user name and password asked
    // for, a request answered with no method, the empty one that ends
    // them, the extensions, ServerInit.
    auto request = [](bool required, const std::vector<std::pair<int, Bytes>>& methods) {
      // A flag, the number of methods, then each method's number, data length and data. The first
      // request below has the body 01, 0002, 0004 0001 09, 0001 0002 01 01.
      WireWriter w;
      w.u8(required).u16(static_cast<unsigned>(methods.size()));
      for (const auto& m : methods)
        w.u16(static_cast<unsigned>(m.first)).u16(static_cast<unsigned>(m.second.size())).bytes(m.second);
      return Message{6, w.take()};
    };
    WireWriter init;
    init.u16(width).u16(height);
    WirePixelFormat::rgb888().write(init);
    init.string8("desk");
    // The order is that of a connection: the request without methods comes before the extensions,
    // and these before ServerInit. The bell at the end is the first ordinary message.
    const std::vector<Message> auth = {
      request(true, {{4, {9}}, {1, {1, 1}}}),
      request(false, {{1, {0, 1}}}),
      request(false, {}),
      {17, WireWriter().string8("DesktopName").u8(1).take()},
      {18, WireWriter().string8("DesktopName").string8("renamed").take()},
      {18, WireWriter().string8("EncodingList").u32(2).s32(enc::ZRLE).s32(enc::Raw).take()},
      {16, init.take()},
      {2, {}},
    };
    for (int s = 0; s < 3; s++) {
      Bytes seed{static_cast<uint8_t>(0x80 | s)};
      for (const Message& m : auth)
        append(seed, record(WireWriter().u8(0).u16(static_cast<unsigned>(m.type)).bytes(m.body).take()));
      save("Rfb5Stream", "auth-" + std::to_string(s), seed);
    }
  }

  // --- the security types ---

  // Runs the scripted server's end of a security type against the
  // viewer's, in one thread: the server's reads run the viewer until it
  // has written enough. What the server writes is the seed. The viewer
  // draws from the target's fixed seed; the server from its own source.
  Bytes secExchange(int type, bool v3,
                    const std::function<void(zortest::Ra2Server::Read, zortest::Ra2Server::Write)>& server) {
    // The viewer's random numbers must be the same here as when the target replays the seed;
    // otherwise the recorded server answers would not fit its keys. Hence random is in place
    // before the security type is created and lives through the exchange.
    zorfuzz::SecFactories factories;
    rfbsectest::MemConnection conn;
    if (v3) conn.setVersion(3, 8);
    zorfuzz::SeededRandom random;
    std::unique_ptr<rfb::CSecType> sec = factories.manager.create(type, &conn);
    // written collects the server's side as records; pending holds viewer output that the server
    // has not read yet.
    Bytes written, pending;
    bool done = false;
    auto read = [&](void* buf, size_t n) {
      // A bounded number of passes keeps a viewer that waits for input from looping forever.
      // BlockException means just that and leaves done false, while another plat::Exception ends
      // the viewer's part.
      for (int passes = 0; pending.size() < n && passes < 4 && !done; passes++) {
        try {
          done = sec->processMsg();
        } catch (rdr::BlockException&) {
        } catch (plat::Exception&) {
          done = true;
        }
        // Done after a throw as well, since the viewer may have written something before it
        // stopped.
        append(pending, conn.output());
      }
      // On a short read pending keeps its bytes and the server learns that it cannot go on. What
      // it wrote until then is still returned, so a broken-off exchange yields a shorter seed, not
      // an error.
      if (pending.size() < n) return false;
      memcpy(buf, pending.data(), n);
      pending.erase(pending.begin(), pending.begin() + static_cast<long>(n));
      return true;
    };
    // Each write is one record of the seed and is fed to the viewer at the same moment, so the
    // next read can run the viewer on it.
    auto write = [&](const Bytes& bytes) {
      append(written, record(bytes));
      conn.feed(bytes);
    };
    server(read, write);
    return written;
  }

  // What follows the RA2 family's key exchange inside the records: the
  // ticket read, or a request for both credentials and the answer read;
  // then the new nonces where the type re-keys.
  void raChannel(int type, zortest::Ra2Server&& server, size_t ticketSize,
                 const zortest::Ra2Server::Write& write) {
    // An exchange that fails leaves the records written so far as the seed.
    if (!server.exchange()) return;
    if (type == rfb::secTypeTicket || type == rfb::secTypeTicketne) {
      // ticketSize must be the length of the ticket the viewer was given, since the ticket is read
      // without a length before it.
      Bytes ticket(ticketSize);
      if (!server.read(ticket.data(), ticket.size())) return;
    } else {
      write(server.seal({1}));
      // Each credential arrives as a length byte and that many bytes; 256 bytes of room hold the
      // longest, 255.
      for (int field = 0; field < 2; field++) {
        uint8_t length;
        Bytes text(256);
        if (!server.read(&length, 1) || !server.read(text.data(), length)) return;
      }
    }
    if (rfb::IdList(rfb::secTypeGroup("RA2r")).contains(static_cast<uint32_t>(type))) server.rekey();
  }

  void secTypes() {
    // Two strings with a length byte each, "sess" and "key". They must match the arguments of
    // exchangeS3 below, or the two sides would hold different values.
    const Bytes s3Value = {4, 's', 'e', 's', 's', 3, 'k', 'e', 'y'};
    const Bytes ticketValue = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0};
    // These parameters are process-wide and are set before the first exchange, so that the
    // viewer's side finds them. The same bytes go into the seeds.
    rfbsec::s3.setData(static_cast<int>(s3Value.size()), s3Value.data(), plat::DefaultPriority);
    rfbsec::ticket.setData(static_cast<int>(ticketValue.size()), ticketValue.data(),
                           plat::DefaultPriority);
    // A seed names its type by the place in this list, not by the type's number, so a change in
    // the list's order gives existing seeds another meaning.
    std::vector<uint32_t> numbers = zorfuzz::SecFactories().numbers();
    for (size_t i = 0; i < numbers.size(); i++) {
      int type = static_cast<int>(numbers[i]);
      for (bool v3 : {false, true}) {
        // Every seed carries a value record, also for types that use none, so the layout is the
        // same for all of them.
        Bytes value = type == 3 || type == 4 ? s3Value : ticketValue;
        Bytes seed = WireWriter().u8(static_cast<unsigned>(i)).u8(v3).take();
        append(seed, record(value));
        append(seed, secExchange(type, v3, [&](zortest::Ra2Server::Read read,
                                               zortest::Ra2Server::Write write) {
          if (type == 30) {
            // Filled with what the viewer sent; only the recorded server messages matter here.
            std::string user, password;
            zortest::ArdServer::exchange(read, write, user, password);
          } else if (type == 3 || type == 4) {
            bool matched = false;
            zortest::Ra2Server(type, read, write).exchangeS3({'s', 'e', 's', 's'}, {'k', 'e', 'y'}, 0, false, matched);
          } else {
            raChannel(type, zortest::Ra2Server(type, read, write), ticketValue.size(), write);
          }
        }));
        save("SecType", "type" + std::to_string(type) + (v3 ? "-3" : "-4"), seed);
      }
    }
  }

  // --- file transfer, printing, mass storage and chat ---

  Bytes entries(const std::vector<pdu::Entry>& list) {
    // The entries alone, one after another; their number goes separately into shareData.
    Bytes out;
    for (const pdu::Entry& e : list) append(out, pdu::entry(e));
    return out;
  }

  // A share listed and each of its files served whole, under the numbers
  // the viewer asks for them with; serve runs the real client to learn
  // them from its requests, or is null where they are the files' places.
  Bytes servedShare(uint32_t seq, uint32_t flags, const std::vector<pdu::Entry>& files,
                    const std::map<std::string, Bytes>& contents, bool deflated,
                    fttest::Harness* serve) {
    Bytes seed;
    auto send = [&seed, serve](const Bytes& body) {
      // The body is recorded before the client sees it. A message the client refuses is reported
      // but stays in the seed, and the run goes on.
      append(seed, record(body));
      std::string error = serve ? serve->feedError(body) : "";
      if (!error.empty()) fprintf(stderr, "seed share: the client refused a message: %s\n", error.c_str());
    };
    // These three messages are records 0 to 2: the share, its listing, and an empty listing that
    // ends it. File data starts at record 3, which the step indexes in fileTransfer rely on.
    send(pdu::shareCtrl(seq, 0, flags));
    send(pdu::shareData(seq, static_cast<uint32_t>(files.size()), entries(files)));
    send(pdu::shareData(seq, 0, {}));
    std::vector<pdu::Pdu> requests;
    // The requests are taken once, after the whole listing and before any file data.
    if (serve) {
      for (const pdu::Pdu& p : serve->sent())
        if (p.type == pdu::ReqFile) requests.push_back(p);
    } else {
      for (const pdu::Entry& e : files) {
        pdu::Pdu p;
        p.share = seq;
        // e refers to the element inside files, so the pointer difference is its index: job.ini
        // gets 0 and a.ps gets 1.
        p.file = static_cast<uint32_t>(&e - files.data());
        p.text = e.name;
        requests.push_back(p);
      }
    }
    // Deflated data is one stream across the connection's messages.
    zortest::Deflater deflater;
    for (const pdu::Pdu& r : requests) {
      auto c = contents.find(r.text);
      // Names without contents are passed over, as the folder "dir" is.
      if (c == contents.end()) continue;
      if (deflated) send(pdu::fileDataDeflated(r.share, r.file, deflater.compress(c->second)));
      else send(pdu::fileData(r.share, r.file, c->second));
      // An empty, undeflated message ends each file, also when its data went out deflated. A file
      // therefore takes two records.
      send(pdu::fileData(r.share, r.file, {}));
    }
    return seed;
  }

  pdu::Entry entry(const std::string& name, uint64_t size, bool folder = false) {
    pdu::Entry e;
    e.name = name;
    e.size = size;
    if (folder) e.flags = 1;
    return e;
  }

  // Records as the file-transfer target's steps: each record after a 0
  // step, with the user's steps (1: pause, 2: resume, 3: cancel) after the
  // record of their index.
  Bytes stepped(const Bytes& records, const std::map<size_t, Bytes>& actionsAfter = {}) {
    // Reads the records back with the target's own reader. The index counts records, not steps:
    // {2, {1}} puts a pause after the third record. An index past the last record adds nothing.
    Bytes out;
    zorfuzz::FuzzInput in(records.data(), records.size());
    for (size_t i = 0; !in.empty(); i++) {
      out.push_back(0);
      append(out, record(in.record()));
      auto a = actionsAfter.find(i);
      if (a != actionsAfter.end()) append(out, a->second);
    }
    return out;
  }

  void fileTransfer() {
    // The lengths, 5 and 300, must agree with the sizes listed for these files below.
    std::map<std::string, Bytes> contents = {{"a.txt", text("hello")}, {"b.bin", Bytes(300, 7)}};
    // The real client runs here and writes its downloads, so it gets a folder of its own.
    char folder[] = "/tmp/zorfuzz-seeds-XXXXXX";
    if (!mkdtemp(folder)) abort();
    fttest::ParamOverride fetchDir("FetchDir", folder);
    for (bool ask : {false, true}) {
      for (bool deflated : {false, true}) {
        // A new client for each share, so that its file numbers and its inflate stream start
        // afresh, as they do in the target.
        ft::CExtension engine;
        fttest::Harness h(&engine);
        ft::ActiveShareAutoDownloader autoDl(&engine, nullptr);
        Bytes share = servedShare(1, 1, {entry("a.txt", 5), entry("b.bin", 300), entry("dir", 0, true)},
                                  contents, deflated, &h);
        std::string name = std::string(ask ? "ask" : "fetchdir") + (deflated ? "-deflated" : "");
        // As served; paused after the listing and resumed after the first
        // file; cancelled after it.
        const std::pair<const char*, std::map<size_t, Bytes>> variants[] = {
          {"", {}}, {"-paused", {{2, {1}}, {3, {2}}}}, {"-cancelled", {{3, {1, 3}}}}};
        for (const auto& v : variants) {
          // The first byte's low bit makes the target ask for the folder. The seeds of both kinds
          // are made with FetchDir set to a folder; only this byte and the name tell them apart.
          Bytes seed{static_cast<uint8_t>(ask)};
          append(seed, stepped(share, v.second));
          save("FileTransfer", name + v.first, seed);
        }
      }
    }
    std::string removeAll = std::string("rm -rf '") + folder + "'";
    // A failure is only reported, since the seeds made from this folder are already complete.
    if (system(removeAll.c_str()) != 0) perror(folder);
    Bytes bodies;
    for (const Bytes& body : {pdu::shareCtrl(2, 0, 1), pdu::shareData(2, 1, pdu::entry(entry("x", 10))),
                              pdu::shareData(2, 0, {}), pdu::updateByteLimit(2, 0, 4),
                              pdu::fileError(2, 0, "gone"), pdu::abortFile(2, 0), pdu::releaseShare(2),
                              pdu::reqShare(1, "", 0), pdu::reqFile("x", 2, 0, 100, 0, 10, 0)})
      append(bodies, record(body));
    Bytes other{0};
    // The pause follows record 3, the byte limit, and the resume follows record 4, the file error,
    // so both act on a share whose state has just changed.
    append(other, stepped(bodies, {{3, {1}}, {4, {2}}}));
    save("FileTransfer", "other-messages", other);
  }

  void print() {
    std::string ini = "[Job]\nDocumentName=report\nRealPrinterName=fuzz\nCopies=2\n"
                      "PSFile=a.ps\n[Page]\nPaperSize=9\nOrientation=1\n";
    // No client runs, so the files go by their places in the list. The listed sizes equal the
    // contents: ini.size() and the four bytes of "%!PS".
    Bytes job = servedShare(5, 0x40, {entry("job.ini", ini.size()), entry("a.ps", 4)},
                            {{"job.ini", text(ini)}, {"a.ps", text("%!PS")}}, false, nullptr);
    save("Print", "job", job);
    Bytes offer;
    // The target offers its printer as share 1, one file named so.
    append(offer, record(pdu::reqShare(1, "", 0)));
    append(offer, record(pdu::reqFile("Fuzz printer", 1, 1, 100000, 0, UINT64_MAX, 0)));
    save("Print", "offer", offer);
  }

  void massStorageChat() {
    namespace storage = zortest::storage;
    auto rec = [](bool chat, const Bytes& body) {
      // The first byte inside each record tells chat from mass storage, which lets a single seed
      // mix both.
      Bytes b{static_cast<uint8_t>(chat)};
      append(b, body);
      return record(b);
    };
    Bytes seed;
    for (const Bytes& body : {storage::read(1, 1, 0, 2), storage::write(1, 2, 3, 1, Bytes(512, 0x55)),
                              storage::sync(1), storage::read(2, 3, 1, 1), storage::eject(2),
                              storage::release(1)})
      append(seed, rec(false, body));
    for (uint32_t flags : {3u, 2u, 0x101u}) append(seed, rec(true, WireWriter().u8(2).u32(flags).take()));
    save("MassStorageChat", "both", seed);
  }

  // --- proxies ---

  void proxies() {
    auto seed = [](const std::string& name, uint8_t flags, const std::vector<Bytes>& replies) {
      // Bit 1 is set in every SOCKS seed and clear in every HTTP one.
      Bytes b{flags};
      // An empty reply still gives a record, 00 00, which marks a step at which the proxy sends
      // nothing.
      for (const Bytes& r : replies) append(b, record(r));
      save("Proxy", name, b);
    };
    const Bytes rfb = text("RFB 003.008\n");
    // A SOCKS5 success with a four-byte address and port 0x170c, which is 5900. The server's
    // version line follows in the same reply, so bytes beyond the proxy's answer must be kept for
    // the connection.
    Bytes v4 = {5, 0, 0, 1, 192, 0, 2, 1, 0x17, 0x0c};
    append(v4, rfb);
    // The same success with the address as a name: a length byte of 5, then "proxy". This form and
    // the 16-byte one below change where the reply ends.
    Bytes byName = {5, 0, 0, 3, 5, 'p', 'r', 'o', 'x', 'y', 0x17, 0x0c};
    Bytes v6 = {5, 0, 0, 4};
    for (int i = 0; i < 16; i++) v6.push_back(static_cast<uint8_t>(i == 15));
    append(v6, {0x17, 0x0c});
    // In the first reply {5, 0} asks for no login, {5, 2} for a user name and password, and {5,
    // 0xff} accepts no method. {1, 0} then accepts the password and {1, 1} rejects it.
    seed("socks-none", 1, {{5, 0}, v4});
    seed("socks-password", 3, {{5, 2}, {1, 0}, byName});
    seed("socks-prompt-v6", 1 | 8, {{5, 2}, {1, 0}, v6});
    seed("socks-prompt-later", 1 | 16, {{5, 2}, {}, {1, 0}, v4});
    seed("socks-early-data", 1 | 16, {{5, 2}, {1, 0}});
    seed("socks-refused", 5, {{5, 0}, {5, 5, 0, 1, 0, 0, 0, 0, 0, 0}});
    seed("socks-bad-password", 3, {{5, 2}, {1, 1}});
    seed("socks-no-method", 1, {{5, 0xff}});

    // Left without the blank line that ends the headers, so that a seed can add a header of its
    // own. The announced length of 5 fits the body "hello".
    const std::string challenge =
      "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"proxy\"\r\n"
      "Content-Length: 5\r\n";
    Bytes ok = text("HTTP/1.1 200 Connection established\r\nVia: proxy\r\n\r\n");
    append(ok, rfb);
    seed("http-ok", 0, {ok});
    seed("http-challenge", 0, {text(challenge + "\r\nhello"), ok});
    seed("http-prompt-later", 16, {text(challenge + "\r\nhello"), {}, ok});
    // The body arrives in two replies, "hel" and "lo", so the reader must count up to five bytes
    // before the next answer begins.
    seed("http-stored-v6", 2 | 8, {text(challenge + "\r\nhel"), text("lo"), ok});
    // "close" is the second word of the Connection header here, so comparing the whole value with
    // "close" would miss it.
    seed("http-challenge-close", 4, {text(challenge + "Connection: keep-alive, close\r\n\r\nhello")});
    seed("http-denied", 0, {text("HTTP/1.0 403 Forbidden\r\nContent-Length: 0\r\n\r\n")});
    // Three bytes of body, "abc", stand between the headers and the first bytes from the server.
    seed("http-ok-body", 0, {text("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcRFB")});
  }

  // --- files ---

  void files() {
    // The first byte chooses what is done with the text: 0 here, 1 for the configuration below.
    // The tree has both kinds of quotes, entities, a CDATA section, a comment and an empty
    // element.
    save("Xml", "tree", text(std::string(1, '\0') +
                             "<?xml version=\"1.0\"?>\n<root a=\"1\" b='x &amp; y'>\n <item>text &lt;</item>\n"
                             " <![CDATA[raw <data>]]>\n <!-- note -->\n <empty/>\n</root>\n"));
    // The parameters attach themselves to conf when they are constructed, so write finds them
    // although they are not named again.
    plat::Configuration conf("Seeds");
    plat::StringParameter s("Text", "a text", "value", false, &conf);
    plat::IntParameter i("Number", "a number", 7, false, &conf);
    plat::BoolParameter b("Flag", "a flag", true, false, &conf);
    plat::String xml = plat::XmlConfig::write(&conf, false);
    save("Xml", "config", text(std::string(1, '\1') + xml.get()));

    // The names are those of the parameter set in the ConfigFile target, with one value per
    // syntax: an escaped line break, a 64-bit number in hex (255) and binary data as hex.
    // "Unknown" matches no parameter.
    save("ConfigFile", "config", text(std::string(1, '\0') +
                                      "Text=line\\nbreak \\\\ slash\nNumber=42\nFlag=1\nShape=Round\n"
                                      "Big=int64:00000000000000ff\nBinary=01020304\n# comment\nUnknown=x\n"));
    save("ConfigFile", "connection", text(std::string(1, '\1') +
                                          "[Connection]\nHost=server.example\nPort=5901\nPassword=0011223344556677\n"
                                          "[Options]\nFullScreen=1\nPreferredEncoding=ZRLE\nScaling=75\n"));

    std::string hexKey = zortest::rsaTestKey1024;
    save("ConfigFile", "key-hex", text(std::string(1, '\3') + hexKey));
    Bytes rawKey{2};
    // Two hex digits make one byte, so "3a" becomes 0x3a; a single character left at the end is
    // dropped. The first byte 2 selects the raw form of the key, 3 the hex form.
    for (size_t i = 0; i + 1 < hexKey.size(); i += 2)
      rawKey.push_back(static_cast<uint8_t>(std::stoi(hexKey.substr(i, 2), nullptr, 16)));
    save("ConfigFile", "key-raw", rawKey);
    plat::MBuf<unsigned char> obfuscated;
    crypto::obfuscatePassword(obfuscated, "secret");
    Bytes passwd{4};
    passwd.insert(passwd.end(), obfuscated.data(), obfuscated.data() + obfuscated.length());
    save("ConfigFile", "password", passwd);
    // Spaces around a name, an empty line and an IPv6 address in brackets are the cases in which
    // splitting and trimming the list can go wrong.
    save("ConfigFile", "recent-hosts", text(std::string(1, '\5') + "server.example\n  other:1  \n\n[::1]::5901\n"));

    Bytes id;
    // Two records, the server's name and its identity, then the store file itself without a
    // length, up to the end. The identity ab cd 01 equals the file's entry for that name, so the
    // lookup has a match to find.
    append(id, record(text("server.example::5900")));
    append(id, record({0xab, 0xcd, 0x01}));
    append(id, text("; accepted identities\nserver.example::5900=abcd01\nOTHER=00ff\nbad line\n"));
    save("IdStore", "store", id);
  }

}

// Takes the corpus folder as its one argument and makes only the last level of that path. Wrong
// usage returns 2, a seed that cannot be written ends the run with 1. root must be set before the
// first generator, since save builds its paths from it.
int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  zorfuzz::quietLogs();
  root = argv[1];
  mkdir(root.c_str(), 0755);
  serverStream();
  rfb5Stream();
  secTypes();
  fileTransfer();
  print();
  massStorageChat();
  proxies();
  files();
  return 0;
}
