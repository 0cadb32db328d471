#ifndef TESTS_LIBS_SSO_TESTPACKAGES_H
#define TESTS_LIBS_SSO_TESTPACKAGES_H

#include "lib1/plat/Exception.h"
#include "libs/sso/Initiator.h"
#include "tests/support/SsoServer.h"

#include <cstring>
#include <string>
#include <vector>

namespace ssotest {

  // Client packages for the dialogue's own paths: "Scripted" sends "hello"
  // and answers every server token with nothing; any other name cannot be
  // made. Every creation, target and token length is noted.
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
      }
      Notes& notes;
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

  // Debian's library, which the binding accepts where it lies.
  constexpr const char* systemLibrary = "/usr/lib/x86_64-linux-gnu/libgssapi_krb5.so.2";

}

#endif
