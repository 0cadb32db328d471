#ifndef TESTS_SUPPORT_FILETRANSFERSERVER_H
#define TESTS_SUPPORT_FILETRANSFERSERVER_H

#include "tests/support/FileTransfer.h"
#include "tests/support/ServerConfig.h"

#include <zlib.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zortest {

// The server's side of the "FileTransfer" extension on one connection, run
// on the server thread: it offers a local folder as a share and serves its
// files within the limits the client grants, plain or deflated, and it
// fetches whatever share the client advertises into a local folder. Under
// "Printing" it fetches the client's printer offer and then sends the
// configured print jobs.
class FileTransferServer {
public:
  // send queues one message body (what follows the extension name).
  FileTransferServer(const ServerConfig& config, bool printing,
                     std::function<void(const Bytes&)> send);
  ~FileTransferServer();
  FileTransferServer(const FileTransferServer&) = delete;
  FileTransferServer& operator=(const FileTransferServer&) = delete;

  // After ServerInit: advertises config.shareFolder when it is set.
  void start();
  // One message of the client; throws WireError for a malformed one and
  // std::runtime_error for one the server cannot follow.
  void handle(const Bytes& body);

private:
  struct Offered {
    filetransfer::Entry entry;
    std::string path;
    // What is served, whatever the entry says.
    uint64_t size = 0;
  };
  struct Serving {
    int fd = -1;
    uint64_t sent = 0, limit = 0, end = 0, size = 0;
    bool deflate = false;
  };
  struct Fetching {
    int fd = -1;
    uint64_t received = 0, limit = 0;
    int mode = 0644;
  };
  using Id = std::pair<uint32_t, uint32_t>;

  void addTree(const std::string& path, const std::string& name);
  void sendListing(const filetransfer::Pdu& request);
  void serve(const filetransfer::Pdu& request);
  void pump(const Id& id);
  void fetchListing();
  void received(const Id& id, const uint8_t* data, size_t length);
  void endFetch(const Id& id);
  // The next folder of config.printJobs, when there is one.
  void sendNextJob();
  const std::string& fetchFolder() const;

  const ServerConfig& config_;
  bool printing_;
  size_t nextJob_ = 0;
  std::function<void(const Bytes&)> send_;
  uint32_t seq_ = 7;
  std::vector<Offered> offered_;
  std::map<Id, Serving> serving_;
  z_stream deflater_;
  uint32_t fetchSeq_ = 0;
  std::vector<filetransfer::Entry> listing_;
  std::map<Id, Fetching> fetching_;
  z_stream inflater_;
};

} // namespace zortest

#endif
