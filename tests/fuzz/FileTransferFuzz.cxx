// File-transfer messages, with the downloads written for real. Input: a
// byte choosing where active shares go (even: FetchDir, a private folder;
// odd: "?", a folder the user picks, answered with the same folder), then
// steps, each a byte saying what happens (modulo four: 0: a record
// follows, the body of one file-transfer message from the server on an
// announced 4.1 connection; 1, 2, 3: the user pauses, resumes or cancels
// the latest download in the downloads window). Share offers and
// listings, file data, errors, byte limits and releases reach the download
// manager and the share downloader, which write into the folder. A file
// created, changed or removed anywhere else fails the target (FileGuard).

#include "lib1/plat/Exception.h"
#include "libs/ft/ActiveShareAutoDownloader.h"
#include "libs/ft/ShareProxy.h"
#include "tests/fuzz/FileGuard.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/libs/ft/DownloadRecorder.h"
#include "tests/libs/ft/FtHarness.h"

namespace {

  // The question is answered after the message, as the window would.
  struct Asker : ft::ActiveShareAutoDownloader::GetDirCallback {
    void askDirectory(ft::ShareProxy*) override {}
  };

  zorfuzz::FileGuard& guard() {
    static zorfuzz::FileGuard g;
    return g;
  }

  void setUp() {
    zorfuzz::quietLogs();
    guard();
  }

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (setUp(), true);
  (void)ready;
  const std::string& folder = guard().folder();
  zorfuzz::FuzzInput in(data, size);
  bool ask = in.byte() & 1;
  fttest::ParamOverride fetchDir("FetchDir", ask ? "?" : folder.c_str());
  {
    ft::CExtension engine;
    fttest::Harness h(&engine, true, true, zorfuzz::ringSize);
    Asker asker;
    // Before the downloader: its end still reports the downloads it cancels.
    fttest::DownloadRecorder rec;
    ft::ActiveShareAutoDownloader autoDl(&engine, &asker);
    autoDl.getShareDownloader()->setCallback(&rec);
    try {
      ft::ShareDownloader* downloader = autoDl.getShareDownloader();
      while (!in.empty()) {
        switch (in.byte() % 4) {
        case 0: h.feed(in.record()); break;
        case 1: downloader->pause(rec.key); break;
        case 2: downloader->resume(rec.key); break;
        default: downloader->cancel(rec.key); break;
        }
        h.client.io.takeOutput();
        for (int i = 0; i < 16 && autoDl.firstPending(); i++)
          autoDl.download(autoDl.firstPending(), folder.c_str());
      }
    } catch (plat::Exception&) {
    }
  }
  guard().clear();
  return 0;
}
