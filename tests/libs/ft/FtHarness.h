#ifndef TESTS_LIBS_FT_FTHARNESS_H
#define TESTS_LIBS_FT_FTHARNESS_H

#include "libs/ft/CExtension.h"
#include "libs/ft/ConnectionManager.h"
#include "libs/ft/DownloadManager.h"
#include "libs/ft/UploadManager.h"
#include "lib1/plat/ConfigParameter.h"
#include "tests/libs/rfb/TestClient.h"
#include "tests/support/FileTransfer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fttest {

  using zortest::Bytes;
  namespace pdu = zortest::filetransfer;

  // Bytes of one server message carrying an extension's body, framed.
  Bytes extensionMessage(const Bytes& body, const std::string& name = "FileTransfer");
  Bytes extensionEnable(const std::string& name, bool on);
  // A listing entry of a plain file.
  pdu::Entry fileEntry(const std::string& name, uint64_t size);

  // Hands out the managers a test sets; remembers what it was asked to end.
  class TestConnectionManager : public ft::ConnectionManager {
  public:
    ft::UploadManager* getUploadManager(ft::Extension*, rfb::Connection*) override { return upload; }
    ft::DownloadManager* createDownloadManager(ft::Extension* ext, rfb::Connection* conn) override;
    void destroyManagers(ft::UploadManager*, ft::DownloadManager* d) override { delete d; }

    ft::UploadManager* upload = nullptr;
    bool makeDownloads = true;
  };

  // A 4.1 connection in its normal state with a file-transfer engine
  // attached and announced by the server under the engine's name.
  class Harness {
  public:
    // engine null: the harness's own "FileTransfer" engine. ownManager
    // false leaves the engine the connection manager it has. ringSize: see
    // TestClient.
    explicit Harness(ft::Extension* engine = nullptr, bool announce = true,
                     bool ownManager = true, int ringSize = 1 << 20);
    ~Harness();

    void feed(const Bytes& body) { client.feed(extensionMessage(body, ext.name())); }
    // What the connection's processing threw on the body, "" when nothing;
    // the session would end the connection with that text.
    std::string feedError(const Bytes& body);
    // The engine's messages the client wrote since the last call.
    std::vector<pdu::Pdu> sent();
    // The same unparsed.
    std::vector<Bytes> sentBodies();
    rfb::Connection* conn() { return &client.conn; }

    rfbtest::TestClient client;
    ft::CExtension own;
    ft::Extension& ext;
    TestConnectionManager manager;
    bool ownManager;
  };

  // A global parameter set for the scope of a test.
  class ParamOverride {
  public:
    ParamOverride(const char* name, const char* value);
    ~ParamOverride();
  private:
    plat::ConfigParameter* param;
  };

  // A stream that takes what it is offered and records its end.
  class RecordingStream : public ft::DownloadManager::Stream {
  public:
    explicit RecordingStream(std::vector<std::string>* log, std::string name = "")
      : log(log), name(std::move(name)) {}
    uint64_t getByteLimit() override { return byteLimit; }
    void dataReceived(const uint8_t* data, int length) override;
    void close(const char* text) override;

    std::vector<std::string>* log;
    std::string name;
    uint64_t byteLimit = 1000;
    Bytes data;
    std::string failWith;
  };

}

#endif
