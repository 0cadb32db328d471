#ifndef TESTS_SUPPORT_KERBEROSREALM_H
#define TESTS_SUPPORT_KERBEROSREALM_H

#include <string>
#include <sys/types.h>

namespace zortest {

// A throwaway Kerberos realm: its own configuration in a temporary
// directory (no DNS canonicalisation), a KDC in the foreground on a free
// loopback port, the user "user", "host/localhost" and two services a
// client must not take for the host's ("cifs/localhost" and
// "host/localhost/extra") in a keytab, and a
// ticket of the user in a private credential cache. The process's
// KRB5_CONFIG, KRB5_KDC_PROFILE, KRB5CCNAME and KRB5_KTNAME point at it
// while it lives. Throws std::runtime_error when a step fails.
class KerberosRealm {
public:
  static constexpr const char* realm = "ZOR.TEST";
  static constexpr const char* userPassword = "user-password";

  KerberosRealm();
  ~KerberosRealm();
  KerberosRealm(const KerberosRealm&) = delete;
  KerberosRealm& operator=(const KerberosRealm&) = delete;

  const std::string& dir() const { return dir_; }
  // Drops the user's ticket.
  void forgetTicket();

private:
  void run(const std::string& command, const std::string& input = std::string());

  std::string dir_;
  int port_ = 0;
  pid_t kdc_ = -1;
};

} // namespace zortest

#endif
