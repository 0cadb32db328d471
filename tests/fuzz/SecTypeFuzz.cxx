// The security types' server messages: the RA2 family, S3, Ticket and
// Ard. Input: a byte choosing the type (an index into every number the
// factories register), a byte choosing the version (even: 4.1, odd: 3.8),
// a record with the configured S3 or Ticket value (the user's setting,
// checked when the type is made), then records of what the server sends:
// each is fed and the type run until it waits, finishes or fails.
// Passwords, keys and identity checks answer at once, with the fixed
// test keys; the client's random values come from a fixed seed, the same
// the seeds were recorded with, so that their encrypted records replay.

#include "lib1/plat/Exception.h"
#include "lib1/rdr/Exception.h"
#include "libs/rfb/CSecType.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/SecFactories.h"
#include "tests/fuzz/SeededRandom.h"

#include <memory>
#include <vector>

using namespace rfbsectest;

namespace {

  // The factories of S3 and Ticket register only with a value, so values
  // are set while they are made and replaced per input.
  struct Types {
    Types() {
      rfbsec::s3.setData(2, zero, plat::DefaultPriority);
      rfbsec::ticket.setData(sizeof ticketValue, ticketValue, plat::DefaultPriority);
      factories = std::make_unique<zorfuzz::SecFactories>();
      numbers = factories->numbers();
    }
    static constexpr unsigned char zero[2] = {0, 0};
    static constexpr unsigned char ticketValue[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0};
    std::unique_ptr<zorfuzz::SecFactories> factories;
    std::vector<uint32_t> numbers;
  };

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (zorfuzz::quietLogs(), true);
  static Types types;
  static zorfuzz::SeededRandom random;
  (void)quiet;
  zorfuzz::FuzzInput in(data, size);
  int type = static_cast<int>(types.numbers[in.byte() % types.numbers.size()]);
  bool v3 = in.byte() & 1;
  zorfuzz::Bytes value = in.record();
  plat::BinaryParameter& setting = type == 3 || type == 4 ? rfbsec::s3 : rfbsec::ticket;
  if (type == 3 || type == 4 || type == 9 || type == 10)
    setting.setData(static_cast<int>(value.size()), value.data(), plat::DefaultPriority);

  MemConnection conn(zorfuzz::ringSize);
  if (v3) conn.setVersion(3, 8);
  random.restart();
  try {
    std::unique_ptr<rfb::CSecType> sec = types.factories->manager.create(type, &conn);
    if (!sec) return 0;
    bool done = false;
    while (!done && !in.empty()) {
      conn.feed(in.record());
      try {
        done = sec->processMsg();
      } catch (rdr::BlockException&) {
        // waits for the next record, as the connection's loop would
      }
      conn.output();
    }
  } catch (plat::Exception&) {
  }
  return 0;
}
