/*
 * Builds a working Kerberos realm by writing configuration files and running the Kerberos
 * command-line tools against them. The constructor's order matters: directory and port, files,
 * environment, database, principals and keytab, KDC, then the user's ticket, which needs the KDC
 * to be answering. The tools and this process find the realm through environment variables; the
 * destructor stops the KDC, clears those variables and deletes the directory.
 */
#include "tests/support/KerberosRealm.h"
#include "tests/support/Spawn.h"
#include "tests/support/Wait.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zortest {

namespace {

// Binds to port 0, so that the kernel picks a free port, and closes the socket again so that the
// KDC can bind it.
int freePort()
{
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(s);
    throw std::runtime_error("no free port");
  }
  close(s);
  return ntohs(a.sin_port);
}

bool accepts(int port)
{
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
  close(s);
  return ok;
}

} // namespace

KerberosRealm::KerberosRealm()
{
  char tmpl[] = "/tmp/zorRealmXXXXXX";
  if (!mkdtemp(tmpl))
    throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  port_ = freePort();
  std::string p = std::to_string(port_);
  // udp_preference_limit = 1 makes clients try TCP first, the transport that accepts() probes.
  std::ofstream(dir_ + "/krb5.conf")
    << "[libdefaults]\n default_realm = " << realm
    << "\n dns_canonicalize_hostname = false\n rdns = false\n dns_lookup_kdc = false\n"
       " dns_lookup_realm = false\n udp_preference_limit = 1\n"
    << "[realms]\n " << realm << " = {\n  kdc = 127.0.0.1:" << p << "\n }\n";
  std::ofstream(dir_ + "/kdc.conf")
    << "[kdcdefaults]\n kdc_ports = " << p << "\n kdc_tcp_ports = " << p << "\n"
    << "[realms]\n " << realm << " = {\n  database_name = " << dir_ << "/principal\n"
    << "  key_stash_file = " << dir_ << "/stash\n  acl_file = " << dir_ << "/kadm5.acl\n"
    << "  kdc_ports = " << p << "\n  kdc_tcp_ports = " << p << "\n }\n"
    << "[logging]\n kdc = FILE:" << dir_ << "/kdc.log\n";
  std::ofstream(dir_ + "/kadm5.acl") << "";
  // Must precede the first run(): the tools are child processes that find the configuration, cache
  // and keytab through these variables.
  setenv("KRB5_CONFIG", (dir_ + "/krb5.conf").c_str(), 1);
  setenv("KRB5_KDC_PROFILE", (dir_ + "/kdc.conf").c_str(), 1);
  setenv("KRB5CCNAME", ("FILE:" + dir_ + "/ccache").c_str(), 1);
  setenv("KRB5_KTNAME", ("FILE:" + dir_ + "/keytab").c_str(), 1);
  // -s stashes the master key in a file, so that krb5kdc starts without asking for the password.
  run(std::string("kdb5_util -r ") + realm + " -P master-password create -s");
  run(std::string("kadmin.local -r ") + realm + " -q 'addprinc -pw " + userPassword + " user'");
  for (const char* service : {"host/localhost", "cifs/localhost", "host/localhost/extra"}) {
    run(std::string("kadmin.local -r ") + realm + " -q 'addprinc -randkey " + service + "'");
    run(std::string("kadmin.local -r ") + realm + " -q 'ktadd -k " + dir_ + "/keytab " +
        service + "'");
  }

  SpawnSetup kdc;
  // -n keeps krb5kdc in the foreground, so that kdc_ is the daemon's own pid, which waitpid and
  // kill need.
  kdc.args = {"krb5kdc", "-n", "-r", realm};
  kdc_ = spawn(kdc);
  // Waits for the KDC's port.
  waitUntil([&] {
    // A KDC that has already exited is noticed here, since its port would never open.
    if (waitpid(kdc_, nullptr, WNOHANG) == kdc_) {
      kdc_ = -1;
      throw std::runtime_error("krb5kdc ended");
    }
    return accepts(port_);
  });
  run("kinit user", std::string(userPassword) + "\n");
}

KerberosRealm::~KerberosRealm()
{
  // The KDC is reaped before the directory goes, so that it no longer writes its log there during
  // the removal.
  if (kdc_ > 0) {
    kill(kdc_, SIGTERM);
    waitpid(kdc_, nullptr, 0);
  }
  for (const char* name : {"KRB5_CONFIG", "KRB5_KDC_PROFILE", "KRB5CCNAME", "KRB5_KTNAME"})
    unsetenv(name);
  SpawnSetup remove;
  remove.args = {"rm", "-rf", dir_};
  try {
    runToEnd(remove);
  } catch (const std::exception&) {
  }
}

void KerberosRealm::forgetTicket()
{
  run("kdestroy -q");
}

void KerberosRealm::run(const std::string& command, const std::string& text)
{
  // The input is a line or two: the pipe holds it whole, written before
  // the command starts, so that a command that does not read it leaves
  // nobody blocked or signalled.
  int input[2];
  if (pipe2(input, O_CLOEXEC) != 0)
    throw std::runtime_error("cannot run " + command);
  bool written = write(input[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // With the write end closed, the command reads end of file after the text, or at once when the
  // text is empty.
  close(input[1]);
  if (!written) {
    close(input[0]);
    throw std::runtime_error("cannot hand " + command + " its input");
  }
  SpawnSetup setup;
  // Each command overwrites the log, so it holds the output of the latest one.
  setup.args = {"sh", "-c", command + " > '" + dir_ + "/command.log' 2>&1"};
  setup.in = input[0];
  int status;
  try {
    status = runToEnd(setup);
  } catch (...) {
    close(input[0]);
    throw;
  }
  close(input[0]);
  if (status != 0)
    throw std::runtime_error(command + " failed");
}

} // namespace zortest
