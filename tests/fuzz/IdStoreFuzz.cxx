// The identity store. Input: a name record, a value record, then the
// store's file as it is on disk. The target looks the name and the value
// up in that file and sets the name, as a first connection to a server
// does; the rewritten file must hold the new entry, and nothing is written
// outside the store's folder (FileGuard).

#include "lib1/plat/Exception.h"
#include "lib2/qnutil/FileIdStore.h"
#include "tests/fuzz/FileGuard.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zorfuzz::FileGuard guard;
  static const std::string path = guard.folder() + "/identities";
  zorfuzz::FuzzInput in(data, size);
  zorfuzz::Bytes name = in.record();
  zorfuzz::Bytes value = in.record();
  zorfuzz::Bytes file = in.rest();
  FILE* f = fopen(path.c_str(), "wb");
  if (!f || fwrite(file.data(), 1, file.size(), f) != file.size() || fclose(f) != 0) abort();

  std::string nameText(name.begin(), name.end());
  nameText = nameText.c_str();
  plat::MBuf<unsigned char> bytes(value.data(), static_cast<int>(value.size()));
  qnutil::FileIdStore store(path.c_str());
  plat::MBuf<unsigned char> out;
  try {
    store.get(nameText.c_str(), out);
    store.findName(bytes);
  } catch (plat::Exception&) {
    return 0;
  }
  try {
    store.set(nameText.c_str(), bytes);
  } catch (plat::Exception&) {
    return 0; // a name the format cannot hold
  }
  if (value.empty()) return 0;
  plat::MBuf<unsigned char> stored;
  if (!store.get(nameText.c_str(), stored) || stored.length() != bytes.length() ||
      memcmp(stored.data(), bytes.data(), value.size()) != 0)
    abort();
  return 0;
}
