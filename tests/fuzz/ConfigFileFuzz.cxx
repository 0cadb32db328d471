// The files the viewer reads. Input: one byte choosing the reader (modulo
// six: 0: a configuration file of name=value lines read into a parameter
// set of every type; 1: a connection file read into a connection's
// options; 2 and 3: the client's key file, raw or as hex text; 4: the
// password file, read into the stored password and deobfuscated as the
// password prompt does; 5: the recent-hosts file, read, added to and read
// again), then the file. A configuration or connection file read and
// written back must read again into the same values: the viewer rewrites
// both kinds of file.

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/Exception.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "lib1/os/AppInfo.h"
#include "lib2/crypto/RsaPrivateKey.h"
#include "lib2/crypto/RsaPrivateKeyStoreFile.h"
#include "lib2/crypto/standalone/PasswordObfuscation.h"
#include "lib2/plat/FileConfig.h"
#include "libs/cmisc/CFeaturePasswdFile.h"
#include "libs/cmisc/CModuleMru.h"
#include "libs/cmisc/CModulePasswdFile.h"
#include "libs/cmisc/FileOptions.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CFeatureMgr.h"
#include "libs/vwr/CSession.h"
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

  void keyFile(const std::string& path, const zorfuzz::Bytes& file, bool hex) {
    writeFile(path, file);
    crypto::RsaPrivateKeyStoreFile store(path.c_str(), nullptr, false, hex);
    crypto::RsaPrivateKey key;
    try {
      store.loadKey(key);
    } catch (plat::Exception&) {
    }
  }

  // A session with the password file's option, as the feature registers it.
  struct PasswdSession {
    PasswdSession() : session(nullptr, nullptr, nullptr) {
      new cmisc::CFeaturePasswdFile(&features);
      features.registerParameters(session.options);
    }
    vwr::CFeatureMgr features;
    vwr::CSession session;
  };

  void passwordFile(const std::string& path, const zorfuzz::Bytes& file) {
    writeFile(path, file);
    static PasswdSession s;
    s.session.options.password.clear();
    s.session.options.setOption("PasswordFile", path.c_str());
    cmisc::CModulePasswdFile module(&s.session);
    // A stored password of a bad length ends the connection with that
    // error when the prompt reads it.
    try {
      if (s.session.options.password.length() != 0)
        crypto::deobfuscatePassword(s.session.options.password);
    } catch (plat::Exception&) {
    }
  }

  void recentHosts(const std::string& folder, const zorfuzz::Bytes& file) {
    os::userConfigDir = plat::String(folder.c_str());
    writeFile(cmisc::CModuleMru::filePath().get(), file);
    static vwr::CSession session(nullptr, nullptr, nullptr);
    cmisc::CModuleMru mru(&session);
    try {
      mru.readList();
      mru.addName("server.example");
      mru.removeAt(1);
      mru.readList();
    } catch (plat::Exception&) {
    }
  }

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (zorfuzz::quietLogs(), true);
  static zorfuzz::FileGuard guard;
  static const std::string path = guard.folder() + "/file";
  (void)quiet;
  zorfuzz::FuzzInput in(data, size);
  unsigned reader = in.byte() % 6;
  zorfuzz::Bytes file = in.rest();
  switch (reader) {
  case 0: configFile(path, file); break;
  case 1: connectionFile(file); break;
  case 2:
  case 3: keyFile(path, file, reader == 3); break;
  case 4: passwordFile(path, file); break;
  default: recentHosts(guard.folder(), file); break;
  }
  return 0;
}
