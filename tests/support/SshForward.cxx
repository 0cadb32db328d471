/*
 * Makes fresh keys, writes the daemon's and client's files into a scratch folder, then starts sshd
 * in the line's server namespace and, once that listens, ssh in the caller's. Each start is
 * confirmed by polling the program's log for a known phrase while watching that its process has
 * not ended. The two pids carry the state between steps: a positive one is a child still to be
 * reaped, -1 means none, so stop() can run after success or failure.
 */
#include "tests/support/SshForward.h"

#include "tests/support/Spawn.h"
#include "tests/support/TcpLine.h"
#include "tests/support/TestSocket.h"
#include "tests/support/Wait.h"

#include <csignal>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zortest {

namespace {

const char* const daemonProgram = "/usr/sbin/sshd";
const char* const clientProgram = "/usr/bin/ssh";
const char* const keyProgram = "/usr/bin/ssh-keygen";

// A key pair at path and path.pub, without a passphrase.
void makeKey(const std::string& path)
{
  SpawnSetup keygen;
  keygen.args = {keyProgram, "-q", "-t", "ed25519", "-N", "", "-C", "zorSsh", "-f", path};
  keygen.in = keygen.out = keygen.err = SpawnSetup::kDevNull;
  // A keygen ended by a signal fails here too, as runToEnd then gives 128 + the signal.
  if (runToEnd(keygen) != 0)
    throw std::runtime_error("ssh-keygen could not make " + path);
}

// Without a newline find gives npos, and the whole text is kept.
std::string firstLine(const std::string& text)
{
  return text.substr(0, text.find('\n'));
}

// Reaps a child that has ended and sets its pid to -1, so that stop() neither signals nor waits
// for a number the system may have given to another process since.
bool ended(pid_t& pid)
{
  if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == pid)
    pid = -1;
  return pid <= 0;
}

} // namespace

bool SshForward::available(std::string* why)
{
  std::string missing;
  for (const char* program : {daemonProgram, clientProgram, keyProgram})
    if (access(program, X_OK) != 0)
      missing += std::string(missing.empty() ? "" : ", ") + program;
  if (why)
    *why = missing.empty() ? "" : "no SSH forward here (openssh-server and openssh-client): missing " + missing;
  return missing.empty();
}

SshForward::SshForward(const TcpLine& line, int serverPort)
{
  const std::string address = line.serverAddress();
  const passwd* user = getpwuid(getuid());
  if (!user)
    throw std::runtime_error("no account for the SSH login");
  makeKey(dir_.at("host"));
  makeKey(dir_.at("client"));
  // The bare address matches because the client connects to port 22; for another port ssh looks up
  // [address]:port.
  dir_.write("known_hosts", address + " " + firstLine(ScratchDir::read(dir_.at("host.pub"))) + "\n");
  // The client's key opens this one forward and nothing else.
  dir_.write("authorized_keys", "restrict,port-forwarding,permitopen=\"" + address + ":" +
                                  std::to_string(serverPort) + "\" " +
                                  firstLine(ScratchDir::read(dir_.at("client.pub"))) + "\n");
  dir_.write("sshd_config", "ListenAddress " + address + ":22\n"
                            "HostKey " + dir_.at("host") + "\n"
                            "AuthorizedKeysFile " + dir_.at("authorized_keys") + "\n"
                            "AllowUsers " + user->pw_name + "\n"
                            "PermitRootLogin prohibit-password\n"
                            "PasswordAuthentication no\n"
                            "KbdInteractiveAuthentication no\n"
                            "UsePAM no\n"
                            // The scratch folder lies below /tmp.
                            "StrictModes no\n"
                            "AllowTcpForwarding local\n"
                            "AllowAgentForwarding no\n"
                            "X11Forwarding no\n"
                            "PermitTunnel no\n"
                            "PidFile none\n");
  // The daemon's privilege separation folder, which only an installed and
  // started service would have made.
  mkdir("/run/sshd", 0755);

  SpawnSetup daemon;
  // With -D the daemon stays in the foreground; otherwise it would fork away and the pid from
  // spawn would soon count as ended.
  daemon.args = {daemonProgram, "-D", "-f", dir_.at("sshd_config"), "-E", dir_.at("sshd.log")};
  daemon.in = daemon.out = daemon.err = SpawnSetup::kDevNull;
  // The signal follows the starting thread, so the thread that constructs the forward must outlive
  // its use.
  daemon.deathSignal = SIGTERM;
  line.inServerNamespace([&] { daemon_ = spawn(daemon); });
  // A daemon that dies also ends the wait, so the pid is tested afterwards to tell that from
  // success.
  if (!waitUntil([&] {
        return ended(daemon_) || ScratchDir::read(dir_.at("sshd.log")).find("Server listening") != std::string::npos;
      }) || daemon_ <= 0) {
    // The destructor does not run when a constructor throws, so stop() is called here by hand.
    std::string what = "the SSH daemon did not start" + logs();
    stop();
    throw std::runtime_error(what);
  }

  port_ = TestSocket::listenLoopback(0).port();
  SpawnSetup client;
  // The phrase awaited below is a debug message, hence -v. BatchMode makes ssh fail instead of
  // asking, and ExitOnForwardFailure ends it when the port cannot be bound, which ended() then
  // sees.
  client.args = {clientProgram, "-F", "/dev/null", "-N", "-T", "-v", "-E", dir_.at("ssh.log"),
                 "-i", dir_.at("client"), "-o", "IdentitiesOnly=yes", "-o", "BatchMode=yes",
                 "-o", "StrictHostKeyChecking=yes", "-o", "UserKnownHostsFile=" + dir_.at("known_hosts"),
                 "-o", "GlobalKnownHostsFile=/dev/null", "-o", "UpdateHostKeys=no",
                 "-o", "ExitOnForwardFailure=yes",
                 "-L", "127.0.0.1:" + std::to_string(port_) + ":" + address + ":" + std::to_string(serverPort),
                 "-p", "22", "-l", user->pw_name, address};
  client.in = client.out = client.err = SpawnSetup::kDevNull;
  client.deathSignal = SIGTERM;
  client_ = spawn(client);
  // Logged once the forward listens and the session runs.
  if (!waitUntil([&] {
        return ended(client_) ||
               ScratchDir::read(dir_.at("ssh.log")).find("Entering interactive session") != std::string::npos;
      }) || client_ <= 0) {
    std::string what = "the SSH forward did not come up" + logs();
    stop();
    throw std::runtime_error(what);
  }
}

SshForward::~SshForward()
{
  stop();
}

void SshForward::stop()
{
  // Each child is waited for without a time limit after SIGTERM, so none is left as a zombie; with
  // both pids at -1 a second call does nothing.
  for (pid_t* pid : {&client_, &daemon_}) {
    if (*pid > 0) {
      kill(*pid, SIGTERM);
      waitpid(*pid, nullptr, 0);
    }
    *pid = -1;
  }
}

std::string SshForward::logs() const
{
  return "; the daemon's log:\n" + ScratchDir::read(dir_.at("sshd.log")) + "\nthe client's log:\n" +
         ScratchDir::read(dir_.at("ssh.log"));
}

} // namespace zortest
