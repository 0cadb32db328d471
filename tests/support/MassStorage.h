#ifndef TESTS_SUPPORT_MASSSTORAGE_H
#define TESTS_SUPPORT_MASSSTORAGE_H

#include "tests/support/WireWriter.h"

#include <functional>
#include <string>

namespace zortest {

// The server's side of the "MStorage" extension: the bodies of its requests
// (after the extension name "MStorage") and the parsed answers of the
// client, which come under the name the server announces, "MStorageC".
namespace storage {

const char* const kRequestName = "MStorage";
const char* const kAnswerName = "MStorageC";

Bytes read(uint32_t id, uint16_t tag, uint64_t first, uint32_t count);
Bytes write(uint32_t id, uint16_t tag, uint64_t first, uint32_t count, const Bytes& data);
Bytes sync(uint32_t id);
Bytes eject(uint32_t id);
Bytes release(uint32_t id);

// One message of the client; only the fields of its kind are set.
struct Message {
  enum class Kind { Attach, Detach, ReadReply, Error };
  Kind kind = Kind::Error;
  uint32_t id = 0;
  std::string name;        // attach
  uint32_t blockSize = 0;  // attach
  uint64_t blockCount = 0; // attach
  int deviceType = 0, secondDevice = 0, readOnly = 0;
  uint16_t tag = 0;        // read reply, error
  uint64_t first = 0;      // read reply
  uint32_t count = 0;      // read reply
  Bytes data;              // read reply: what follows its header
  std::string text;        // error
};

// Throws WireError for a body shorter than its fields or of an unknown type.
Message parse(const Bytes& body);

// The server reading a drive the way servers do: each attached storage,
// one block after another, its bytes appended to a file. Gives up on a
// storage at its first error.
class Reader {
public:
  // send: a request body to go out under kRequestName.
  Reader(std::function<void(const Bytes&)> send, std::string file);
  // A message of the client; throws WireError for a malformed one.
  void handle(const Bytes& body);

private:
  void requestNext();

  std::function<void(const Bytes&)> send_;
  std::string file_;
  uint32_t id_ = 0;
  uint64_t next_ = 0, count_ = 0;
};

} // namespace storage
} // namespace zortest

#endif
