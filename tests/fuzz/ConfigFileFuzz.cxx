// Configuration and connection files. Input: one byte choosing the reader
// (even: a configuration file of name=value lines read into a parameter
// set of every type, odd: a connection file read into a connection's
// options), then the file. What was read and written back must read again
// into the same values: the viewer rewrites both kinds of file.

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/Exception.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "lib2/plat/FileConfig.h"
#include "libs/cmisc/FileOptions.h"
#include "libs/vwr/CConnOptions.h"
#include "tests/fuzz/FileGuard.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

  const char* const shapes[] = {"Square", "Round", nullptr};
  const unsigned char key[4] = {1, 2, 3, 4};

  // One parameter of each type.
  struct Params {
    Params()
      : conf("Fuzz"), text("Text", "text", "", false, &conf),
        secret("Secret", "secret", "", false, &conf, true), number("Number", "number", 0, false, &conf),
        flag("Flag", "flag", false, false, &conf),
        shape("Shape", "shape", "Square", shapes, false, &conf),
        big("Big", "big", 0, false, &conf), binary("Binary", "binary", 4, key, &conf) {}
    std::string values() const {
      std::string all;
      plat::Configuration::Iterator it(&conf, true);
      while (plat::ConfigParameter* p = it.next()) all += std::string(p->getValueStr().get()) + '\n';
      return all;
    }
    plat::Configuration conf;
    plat::StringParameter text, secret;
    plat::IntParameter number;
    plat::BoolParameter flag;
    plat::EnumParameter shape;
    plat::S64Parameter big;
    plat::BinaryParameter binary;
  };

  void writeFile(const std::string& path, const zorfuzz::Bytes& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) abort();
  }

  void configFile(const std::string& path, const zorfuzz::Bytes& file) {
    writeFile(path, file);
    Params read;
    try {
      plat::FileConfig::read(&read.conf, path.c_str(), 50);
    } catch (plat::Exception&) {
    }
    plat::FileConfig::save(&read.conf, path.c_str());
    Params again;
    plat::FileConfig::read(&again.conf, path.c_str(), 50);
    if (read.values() != again.values()) abort();
  }

  // Connection options over a process-wide set of their own, as the
  // viewer's are over "Global".
  struct Options {
    Options() : global("FuzzWide"), options(&global) {}
    plat::Configuration global;
    vwr::CConnOptions options;
  };

  std::string written(const vwr::CConnOptions& options) {
    rdr::MemOutStream os;
    cmisc::writeOptions(os, options, true);
    return std::string(reinterpret_cast<const char*>(os.data()), static_cast<size_t>(os.length()));
  }

  void connectionFile(const zorfuzz::Bytes& file) {
    Options first;
    rdr::MemInStream is(file.data(), file.size());
    try {
      cmisc::readOptions(is, first.options);
    } catch (plat::Exception&) {
    }
    std::string text = written(first.options);
    Options second;
    rdr::MemInStream again(text.data(), text.size());
    cmisc::readOptions(again, second.options);
    if (written(second.options) != text) abort();
  }

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (zorfuzz::quietLogs(), true);
  static zorfuzz::FileGuard guard;
  static const std::string path = guard.folder() + "/file";
  (void)quiet;
  zorfuzz::FuzzInput in(data, size);
  bool connection = in.byte() & 1;
  zorfuzz::Bytes file = in.rest();
  if (connection) connectionFile(file);
  else configFile(path, file);
  return 0;
}
