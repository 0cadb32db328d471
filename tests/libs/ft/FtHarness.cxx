/*
 * Drives a file-transfer engine through a client connection by feeding it framed server messages
 * and reading back what the client wrote. The constructor brings the connection to its normal
 * state, the feed calls push bodies through it, and sent() or sentBodies() collects the answers.
 * Both drain the same output, so a message fetched through one is gone for the other.
 */
#include "tests/libs/ft/FtHarness.h"

#include "lib1/plat/Configuration.h"
#include "tests/support/WireReader.h"

namespace fttest {

  Bytes extensionMessage(const Bytes& body, const std::string& name) {
    return rfbtest::frame(zortest::WireWriter().u16(18).string8(name).bytes(body).take());
  }

  Bytes extensionEnable(const std::string& name, bool on) {
    return rfbtest::frame(zortest::WireWriter().u16(17).string8(name).u8(on).take());
  }

  pdu::Entry fileEntry(const std::string& name, uint64_t size) {
    pdu::Entry e;
    e.name = name;
    e.size = size;
    return e;
  }

  ft::DownloadManager* TestConnectionManager::createDownloadManager(ft::Extension* ext,
                                                                    rfb::Connection* conn) {
    return makeDownloads ? new ft::DownloadManager(ext, conn) : nullptr;
  }

  Harness::Harness(ft::Extension* engine, bool announce, bool ownManager, int ringSize)
    : client("4.1", ringSize), ext(engine ? *engine : own), ownManager(ownManager) {
    // Set before the extension is enabled, so the engine has its manager from its first use on
    // this connection.
    if (ownManager) ext.setConnectionManager(&manager);
    client.conn.enableExtension(&ext, true);
    client.toNormal("RFB 004.001\n");
    if (announce) client.feed(extensionEnable(ext.name(), true));
    // Drops the output of the handshake, so the first sent() starts with what the test caused.
    client.io.takeOutput();
  }

  Harness::~Harness() {
    // The connection lets go of the engine first. The manager is a member of the harness, and an
    // engine passed in outlives it.
    client.conn.enableExtension(&ext, false);
    if (ownManager) ext.setConnectionManager(nullptr);
  }

  std::string Harness::feedError(const Bytes& body) {
    try {
      feed(body);
    } catch (plat::Exception& e) {
      return e.str();
    }
    return "";
  }

  std::vector<Bytes> Harness::sentBodies() {
    std::vector<Bytes> bodies;
    for (const Bytes& payload : rfbtest::unframe(client.io.takeOutput())) {
      zortest::WireReader r(payload);
      if (r.u16() == 18 && r.string8() == ext.name()) bodies.push_back(r.rest());
    }
    return bodies;
  }


  std::vector<pdu::Pdu> Harness::sent() {
    std::vector<pdu::Pdu> list;
    for (const Bytes& b : sentBodies()) list.push_back(pdu::parse(b));
    return list;
  }

  ParamOverride::ParamOverride(const char* name, const char* value)
    : param(plat::Configuration::global()->find(name)) {
    param->setParam(value, 10);
  }

  ParamOverride::~ParamOverride() { param->unset(10); }

  void RecordingStream::dataReceived(const uint8_t* bytes, int length) {
    // Thrown before anything is recorded, so a refused piece leaves data and log as they were.
    if (!failWith.empty()) throw plat::Exception(failWith.c_str());
    data.insert(data.end(), bytes, bytes + length);
    log->push_back(name + " data " + std::to_string(length));
  }

  void RecordingStream::close(const char* text) {
    log->push_back(name + " close '" + text + "'");
  }

}
