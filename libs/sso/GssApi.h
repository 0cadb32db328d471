#ifndef LIBS_SSO_GSSAPI_H
#define LIBS_SSO_GSSAPI_H

#include "lib1/plat/Exception.h"
#include "lib1/plat/String.h"

#include <gssapi/gssapi.h>

namespace sso {

  // A library file that anyone but root could have changed.
  class GssSecurityExceptionFmt : public plat::Exception {
  public:
    explicit GssSecurityExceptionFmt(const char* format, ...) PLAT_PRINTF(2, 3);
  };

  // A required function missing from the library: the loader's text.
  class GssNoApi : public plat::Exception {
  public:
    explicit GssNoApi(const char* text) : Exception(text) {}
  };

  // The GSSAPI library at an administrator-controlled location, vetted
  // and bound. The file is checked and loaded through one descriptor, so
  // it cannot be swapped between the check and the load.
  class GssApi {
  public:
    static constexpr const char* defaultLocation = "/etc/zor/ssolib";

    // Throws the path errors, or "GSS-API DLL not found".
    explicit GssApi(const char* location = defaultLocation);
    virtual ~GssApi();
    GssApi(const GssApi&) = delete;
    GssApi& operator=(const GssApi&) = delete;

    // Whether the location passes the checks; logs why not at level 100.
    static bool isAvailable(const char* location = defaultLocation);
    // The text of a major (GSS_C_GSS_CODE) or minor (GSS_C_MECH_CODE) status.
    plat::String statusText(OM_uint32 code, int type) const;
    bool hasKrb5Support() const { return krb5Support; }

    decltype(&::gss_release_cred) releaseCred;
    decltype(&::gss_release_buffer) releaseBuffer;
    decltype(&::gss_import_name) importName;
    decltype(&::gss_display_name) displayName;
    decltype(&::gss_release_name) releaseName;
    decltype(&::gss_init_sec_context) initSecContext;
    decltype(&::gss_accept_sec_context) acceptSecContext;
    decltype(&::gss_delete_sec_context) deleteSecContext;
    decltype(&::gss_display_status) displayStatus;

  private:
    void* symbol(const char* name, bool required);

    void* handle;
    bool krb5Support;
  };

}

#endif
