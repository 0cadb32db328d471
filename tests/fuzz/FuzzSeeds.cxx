// Writes the seed corpora of the fuzz targets, one folder per target under
// the folder given, from the test encoders and the scripted servers' own
// code: valid messages of every kind, in the layout each target reads
// (FuzzInput.h and the comment at the top of each target).

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/rdr/Exception.h"
#include "lib2/plat/XmlConfig.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/SecFactories.h"
#include "libs/ft/ActiveShareAutoDownloader.h"
#include "tests/libs/ft/FtHarness.h"
#include "tests/support/ArdServer.h"
#include "tests/support/Deflater.h"
#include "tests/support/EncoderSet.h"
#include "tests/support/Encodings.h"
#include "tests/support/FileTransfer.h"
#include "tests/support/MassStorage.h"
#include "tests/support/Ra2Server.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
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

  std::string root;

  void save(const std::string& target, const std::string& name, const Bytes& bytes) {
    std::string dir = root + "/" + target;
    mkdir(dir.c_str(), 0755);
    FILE* f = fopen((dir + "/" + name).c_str(), "wb");
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
      perror(name.c_str());
      exit(1);
    }
  }

  Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

  // --- the server's stream at 3.8 and 4.1, and at 5.0 ---

  // One server message as a type and body; a 3.8 stream sends the type as
  // one byte, the framed versions as a 16-bit type in one message.
  struct Message {
    int type;
    Bytes body;
  };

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
    if (!framed) {
      WireWriter w;
      w.u8(0).u16(static_cast<unsigned>(rects.size()));
      for (const Rect& r : rects)
        w.u16(r.x).u16(r.y).u16(r.w).u16(r.h).s32(r.encoding).bytes(r.body);
      return {{0, w.take()}};
    }
    std::vector<Message> out{{4, {}}};
    for (const Rect& r : rects)
      out.push_back({0x8000 | (r.encoding & 0x7fff),
                     WireWriter().u16(r.x).u16(r.y).u16(r.w).u16(r.h).bytes(r.body).take()});
    out.push_back({5, {}});
    return out;
  }

  const int width = 32, height = 24;

  // Every kind of message the server sends after ServerInit, by name.
  std::vector<std::pair<std::string, std::vector<Message>>> serverMessages(const WirePixelFormat& pf,
                                                                           bool framed) {
    zortest::Image picture = zortest::Image::testPattern(width, height);
    zortest::EncoderSet encoders(framed);
    std::vector<std::pair<std::string, std::vector<Message>>> all;
    for (int e : {enc::Raw, enc::RRE, enc::Hextile, enc::Zlib, enc::TRLE, enc::ZRLE, enc::JPEG,
                  enc::JRLE}) {
      std::vector<Rect> rects;
      for (const zortest::Rect& r : {zortest::Rect{0, 0, 16, 12}, zortest::Rect{16, 12, 16, 12}})
        rects.push_back({r.x, r.y, r.w, r.h, e, encoders.encode(e, picture, r, pf)});
      all.push_back({"encoding" + std::to_string(e), update(rects, framed)});
    }
    all.push_back({"copyrect", update({{8, 8, 8, 8, enc::CopyRect, zortest::encodeCopyRect(0, 0)}}, framed)});
    zortest::Image shape = zortest::Image::testPattern(8, 8);
    all.push_back({"cursor", update({{2, 2, 8, 8, enc::Cursor, zortest::encodeCursor(shape, pf)}}, framed)});
    Bytes alpha = WireWriter().s32(enc::Raw).bytes(encoders.encode(
      enc::Raw, shape, shape.bounds(), WirePixelFormat::rgba8888BigEndian())).take();
    all.push_back({"alphacursor", update({{2, 2, 8, 8, enc::CursorWithAlpha, alpha}}, framed)});
    all.push_back({"desktopsize", update({{0, 0, 40, 30, enc::DesktopSize, {}}}, framed)});
    WireWriter map;
    map.u8(0).u16(0).u16(4);
    for (unsigned i = 0; i < 4; i++) map.u16(i * 0x4000).u16(0xffff - i * 0x4000).u16(0x8000);
    all.push_back({"colourmap", {{1, map.take()}}});
    all.push_back({"bell", {{2, {}}}});
    all.push_back({"cuttext", {{3, WireWriter().zeros(3).string32("clip board").take()}}});
    return all;
  }

  void serverStream() {
    const std::pair<const char*, WirePixelFormat> formats[] = {
      {"rgb888", WirePixelFormat::rgb888()},   {"rgb565be", WirePixelFormat::rgb565BigEndian()},
      {"bgr233", WirePixelFormat::bgr233()},   {"pal8", WirePixelFormat::pal8()},
      {"rgb888p24", WirePixelFormat::rgb888Packed()}, {"rgb555", WirePixelFormat::rgb555()},
    };
    for (bool framed : {false, true}) {
      for (const auto& format : formats) {
        bool first = strcmp(format.first, "rgb888") == 0;
        for (const auto& kind : serverMessages(format.second, framed)) {
          // Every kind in the first format; the rest carry the pictures.
          if (!first && kind.first.compare(0, 8, "encoding") != 0) continue;
          WireWriter head;
          head.u8(framed ? 1 : 0);
          format.second.write(head);
          head.u8(width - 1).u8(height - 1);
          Bytes seed = head.take();
          for (const Message& m : kind.second) append(seed, record(onWire(m, framed)));
          save("ServerStream", std::string(framed ? "4-" : "3-") + format.first + "-" + kind.first, seed);
        }
      }
    }
  }

  void rfb5Stream() {
    int suite = 0;
    for (const auto& kind : serverMessages(WirePixelFormat::rgb888(), true)) {
      Bytes seed{static_cast<uint8_t>(suite++ % 3)};
      for (const Message& m : kind.second)
        append(seed, record(WireWriter().u8(0).u16(static_cast<unsigned>(m.type)).bytes(m.body).take()));
      save("Rfb5Stream", kind.first, seed);
    }
  }

  // --- the security types ---

  // Runs the scripted server's end of a security type against the
  // viewer's, in one thread: the server's reads run the viewer until it
  // has written enough. What the server writes is the seed.
  Bytes secExchange(int type, bool v3,
                    const std::function<void(zortest::Ra2Server::Read, zortest::Ra2Server::Write)>& server) {
    zorfuzz::SecFactories factories;
    rfbsectest::MemConnection conn;
    if (v3) conn.setVersion(3, 8);
    std::unique_ptr<rfb::CSecType> sec = factories.manager.create(type, &conn);
    Bytes written, pending;
    bool done = false;
    auto read = [&](void* buf, size_t n) {
      for (int passes = 0; pending.size() < n && passes < 4 && !done; passes++) {
        try {
          done = sec->processMsg();
        } catch (rdr::BlockException&) {
        } catch (plat::Exception&) {
          done = true;
        }
        append(pending, conn.output());
      }
      if (pending.size() < n) return false;
      memcpy(buf, pending.data(), n);
      pending.erase(pending.begin(), pending.begin() + static_cast<long>(n));
      return true;
    };
    auto write = [&](const Bytes& bytes) {
      append(written, record(bytes));
      conn.feed(bytes);
    };
    server(read, write);
    return written;
  }

  void secTypes() {
    const Bytes s3Value = {4, 's', 'e', 's', 's', 3, 'k', 'e', 'y'};
    const Bytes ticketValue = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0};
    rfbsec::s3.setData(static_cast<int>(s3Value.size()), s3Value.data(), plat::DefaultPriority);
    rfbsec::ticket.setData(static_cast<int>(ticketValue.size()), ticketValue.data(),
                           plat::DefaultPriority);
    std::vector<uint32_t> numbers = zorfuzz::SecFactories().numbers();
    for (size_t i = 0; i < numbers.size(); i++) {
      int type = static_cast<int>(numbers[i]);
      for (bool v3 : {false, true}) {
        Bytes value = type == 3 || type == 4 ? s3Value : ticketValue;
        Bytes seed = WireWriter().u8(static_cast<unsigned>(i)).u8(v3).take();
        append(seed, record(value));
        append(seed, secExchange(type, v3, [&](zortest::Ra2Server::Read read,
                                               zortest::Ra2Server::Write write) {
          if (type == 30) {
            std::string user, password;
            zortest::ArdServer::exchange(read, write, user, password);
          } else if (type == 3 || type == 4) {
            bool matched = false;
            zortest::Ra2Server(type, read, write).exchangeS3({'s', 'e', 's', 's'}, {'k', 'e', 'y'}, 0, false, matched);
          } else {
            zortest::Ra2Server(type, read, write).exchange();
          }
        }));
        save("SecType", "type" + std::to_string(type) + (v3 ? "-3" : "-4"), seed);
      }
    }
  }

  // --- file transfer, printing, mass storage and chat ---

  Bytes entries(const std::vector<pdu::Entry>& list) {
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
      append(seed, record(body));
      std::string error = serve ? serve->feedError(body) : "";
      if (!error.empty()) fprintf(stderr, "seed share: the client refused a message: %s\n", error.c_str());
    };
    send(pdu::shareCtrl(seq, 0, flags));
    send(pdu::shareData(seq, static_cast<uint32_t>(files.size()), entries(files)));
    send(pdu::shareData(seq, 0, {}));
    std::vector<pdu::Pdu> requests;
    if (serve) {
      for (const pdu::Pdu& p : serve->sent())
        if (p.type == pdu::ReqFile) requests.push_back(p);
    } else {
      for (const pdu::Entry& e : files) {
        pdu::Pdu p;
        p.share = seq;
        p.file = static_cast<uint32_t>(&e - files.data());
        p.text = e.name;
        requests.push_back(p);
      }
    }
    // Deflated data is one stream across the connection's messages.
    zortest::Deflater deflater;
    for (const pdu::Pdu& r : requests) {
      auto c = contents.find(r.text);
      if (c == contents.end()) continue;
      if (deflated) send(pdu::fileDataDeflated(r.share, r.file, deflater.compress(c->second)));
      else send(pdu::fileData(r.share, r.file, c->second));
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

  void fileTransfer() {
    std::map<std::string, Bytes> contents = {{"a.txt", text("hello")}, {"b.bin", Bytes(300, 7)}};
    char folder[] = "/tmp/zorfuzz-seeds-XXXXXX";
    if (!mkdtemp(folder)) abort();
    fttest::ParamOverride fetchDir("FetchDir", folder);
    for (bool ask : {false, true}) {
      for (bool deflated : {false, true}) {
        ft::CExtension engine;
        fttest::Harness h(&engine);
        ft::ActiveShareAutoDownloader autoDl(&engine, nullptr);
        Bytes seed{static_cast<uint8_t>(ask)};
        append(seed, servedShare(1, 1, {entry("a.txt", 5), entry("b.bin", 300), entry("dir", 0, true)},
                                 contents, deflated, &h));
        save("FileTransfer", std::string(ask ? "ask" : "fetchdir") + (deflated ? "-deflated" : ""), seed);
      }
    }
    std::string removeAll = std::string("rm -rf '") + folder + "'";
    if (system(removeAll.c_str()) != 0) perror(folder);
    Bytes other{0};
    for (const Bytes& body : {pdu::shareCtrl(2, 0, 1), pdu::shareData(2, 1, pdu::entry(entry("x", 10))),
                              pdu::shareData(2, 0, {}), pdu::updateByteLimit(2, 0, 4),
                              pdu::fileError(2, 0, "gone"), pdu::abortFile(2, 0), pdu::releaseShare(2),
                              pdu::reqShare(1, "", 0), pdu::reqFile("x", 2, 0, 100, 0, 10, 0)})
      append(other, record(body));
    save("FileTransfer", "other-messages", other);
  }

  void print() {
    std::string ini = "[Job]\nDocumentName=report\nRealPrinterName=fuzz\nCopies=2\n"
                      "PSFile=a.ps\n[Page]\nPaperSize=9\nOrientation=1\n";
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

  // --- files ---

  void files() {
    save("Xml", "tree", text(std::string(1, '\0') +
                             "<?xml version=\"1.0\"?>\n<root a=\"1\" b='x &amp; y'>\n <item>text &lt;</item>\n"
                             " <![CDATA[raw <data>]]>\n <!-- note -->\n <empty/>\n</root>\n"));
    plat::Configuration conf("Seeds");
    plat::StringParameter s("Text", "a text", "value", false, &conf);
    plat::IntParameter i("Number", "a number", 7, false, &conf);
    plat::BoolParameter b("Flag", "a flag", true, false, &conf);
    plat::String xml = plat::XmlConfig::write(&conf, false);
    save("Xml", "config", text(std::string(1, '\1') + xml.get()));

    save("ConfigFile", "config", text(std::string(1, '\0') +
                                      "Text=line\\nbreak \\\\ slash\nNumber=42\nFlag=1\nShape=Round\n"
                                      "Big=int64:00000000000000ff\nBinary=01020304\n# comment\nUnknown=x\n"));
    save("ConfigFile", "connection", text(std::string(1, '\1') +
                                          "[Connection]\nHost=server.example\nPort=5901\nPassword=0011223344556677\n"
                                          "[Options]\nFullScreen=1\nPreferredEncoding=ZRLE\nScaling=75\n"));

    Bytes id;
    append(id, record(text("server.example::5900")));
    append(id, record({0xab, 0xcd, 0x01}));
    append(id, text("; accepted identities\nserver.example::5900=abcd01\nOTHER=00ff\nbad line\n"));
    save("IdStore", "store", id);
  }

}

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
  files();
  return 0;
}
