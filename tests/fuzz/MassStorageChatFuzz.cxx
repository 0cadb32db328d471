// Mass storage and chat. Input: records, each one extension message from
// the server on a 4.1 connection that has announced both extensions: the
// first byte chooses "MStorage" (even) or "Chat" (odd), the rest is the
// body. The viewer offers two drives backed by real image files in a
// private folder, a writable disk of 512-byte blocks and a read-only CD of
// 2048-byte blocks; the server's reads, writes, syncs, ejects and releases
// reach them. A write may never grow an image, touch the read-only one or
// reach a file outside the folder (FileGuard).

#include "lib1/plat/Exception.h"
#include "libs/chat/CChatExtension.h"
#include "libs/chat/CChatInterface.h"
#include "libs/cmisc/VirtualMediaOffer.h"
#include "libs/rfb/MassStorageExt.h"
#include "tests/fuzz/FileGuard.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/libs/rfb/TestClient.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

  struct QuietBar : chat::CChatInterface {
    void createWindow(bool) override {}
    void showWindow(bool) override {}
  };

  const size_t diskBytes = 64 * 512, cdBytes = 8 * 2048;

  zorfuzz::FileGuard& guard() {
    static zorfuzz::FileGuard g;
    return g;
  }

  std::string image(const char* name, size_t size, char fill) {
    std::string path = guard().folder() + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    std::string bytes(size, fill);
    if (!f || fwrite(bytes.data(), 1, size, f) != size || fclose(f) != 0) abort();
    return path;
  }

  bool unchangedSize(const std::string& path, size_t size) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && static_cast<size_t>(st.st_size) == size;
  }

  zorfuzz::Bytes extensionMessage(const std::string& name, const zorfuzz::Bytes& body) {
    return rfbtest::frame(zortest::WireWriter().u16(18).string8(name).bytes(body).take());
  }

  zorfuzz::Bytes announce(const std::string& name) {
    return rfbtest::frame(zortest::WireWriter().u16(17).string8(name).u8(1).take());
  }

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (zorfuzz::quietLogs(), true);
  (void)quiet;
  std::string disk = image("disk.img", diskBytes, 'd');
  std::string cd = image("cd.iso", cdBytes, 'c');
  zorfuzz::FuzzInput in(data, size);
  {
    rfbext::MassStorageExt storage;
    chat::CChatExtension chat;
    QuietBar bar;
    chat.setInterface(&bar);
    rfbtest::TestClient client("4.1", zorfuzz::ringSize);
    client.conn.enableExtension(&storage, true);
    client.conn.enableExtension(&chat, true);
    try {
      client.toNormal("RFB 004.001\n");
      for (const char* name : {"MStorageC", "Chat"}) client.feed(announce(name));
      VirtualMediaOffer::offer(&storage, client.conn.writer(), disk.c_str(), "512",
                                      VirtualMediaOffer::disk, false, nullptr);
      VirtualMediaOffer::offer(&storage, client.conn.writer(), cd.c_str(), "2048",
                                      VirtualMediaOffer::cdrom, true, nullptr);
      while (!in.empty()) {
        zorfuzz::Bytes rec = in.record();
        zorfuzz::FuzzInput part(rec.data(), rec.size());
        bool toChat = part.byte() & 1;
        client.feed(extensionMessage(toChat ? "Chat" : "MStorage", part.rest()));
        client.io.takeOutput();
      }
    } catch (plat::Exception&) {
    }
    client.conn.enableExtension(&chat, false);
    client.conn.enableExtension(&storage, false);
    storage.deleteStorages();
  }
  if (!unchangedSize(disk, diskBytes) || !unchangedSize(cd, cdBytes)) abort();
  std::string cdBytesNow(cdBytes, 'c');
  FILE* f = fopen(cd.c_str(), "rb");
  std::string now(cdBytes, 0);
  if (!f || fread(&now[0], 1, cdBytes, f) != cdBytes || fclose(f) != 0 || now != cdBytesNow)
    abort();
  return 0;
}
