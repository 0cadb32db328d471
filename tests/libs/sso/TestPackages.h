#ifndef TESTS_LIBS_SSO_TESTPACKAGES_H
#define TESTS_LIBS_SSO_TESTPACKAGES_H

#include "lib1/plat/Exception.h"
#include "libs/sso/Initiator.h"
#include "tests/support/SsoServer.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ssotest {

  // Client packages for the dialogue's own paths: "Scripted" sends "hello"
  // and answers every server token with nothing, which establishes its
  // context; any other name cannot be made. Every creation, target and
  // token length is noted.
  class TestPackages : public sso::InitiatorFactory {
  public:
    struct Notes {
      std::vector<std::string> created;
      std::vector<std::string> targets; // "(null)" for none
      std::vector<size_t> steps;
    };
    class Scripted : public sso::Initiator {
    public:
      explicit Scripted(Notes& notes) : notes(notes) {}
      void setTarget(const char* principal, plat::MBuf<unsigned char>& token) override {
        notes.targets.push_back(principal ? principal : "(null)");
        token.assign(reinterpret_cast<const unsigned char*>("hello"), 5);
      }
      void step(size_t length, const unsigned char*, plat::MBuf<unsigned char>& reply) override {
        notes.steps.push_back(length);
        reply = plat::MBuf<unsigned char>();
        stepped = true;
      }
      bool established() const override { return stepped; }
      Notes& notes;
      bool stepped = false;
    };

    void packages(std::vector<std::string>& names) override {
      names.push_back("Scripted");
      names.push_back("Kerberos");
    }
    std::unique_ptr<sso::Initiator> create(const char* name) override {
      notes.created.push_back(name);
      if (strcmp(name, "Scripted") != 0) throw plat::ExceptionFmt("Unknown package \"%s\"", name);
      return std::unique_ptr<sso::Initiator>(new Scripted(notes));
    }
    Notes notes;
  };

  // The server's end of "Scripted": a 300-byte token that completes the
  // context.
  class ScriptedAcceptor : public zortest::SsoAcceptor {
  public:
    bool accept(const zortest::Bytes& in, zortest::Bytes& out, bool& complete,
                std::string& who) override {
      if (in != zortest::Bytes{'h', 'e', 'l', 'l', 'o'}) return false;
      out.assign(300, 0x5a);
      complete = true;
      who = "scripted";
      return true;
    }
  };

  inline zortest::SsoServer::MakeAcceptor scriptedAcceptors() {
    return [](const std::string& package) -> std::unique_ptr<zortest::SsoAcceptor> {
      if (package == "Scripted") return std::make_unique<ScriptedAcceptor>();
      return zortest::makeGssAcceptor();
    };
  }

  // A directory whose every parent belongs to root alone, as the library
  // checks want (a build tree may lie below a world-writable /tmp);
  // removed at the end.
  struct LibDir {
    LibDir() {
      char cwd[4096];
      for (std::string parent : {std::string("/run"), std::string("/var/cache"),
                                 std::string(getcwd(cwd, sizeof(cwd)))}) {
        std::string tmpl = parent + "/zorGssXXXXXX";
        if (mkdtemp(&tmpl[0])) {
          path = tmpl;
          break;
        }
      }
      chmod(path.c_str(), 0755);
    }
    ~LibDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string at(const char* name) const { return path + "/" + name; }
    // A copy of a library file in here, of mode 0755.
    std::string copy(const char* source, const char* name) const {
      std::string to = at(name);
      std::ifstream from(source, std::ios::binary);
      std::ofstream(to, std::ios::binary) << from.rdbuf();
      chmod(to.c_str(), 0755);
      return to;
    }
    std::string path;
  };

  // Debian's library, which the binding accepts where it lies.
  constexpr const char* systemLibrary = "/usr/lib/x86_64-linux-gnu/libgssapi_krb5.so.2";

}

#endif
