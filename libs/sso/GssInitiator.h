#ifndef LIBS_SSO_GSSINITIATOR_H
#define LIBS_SSO_GSSINITIATOR_H

#include "libs/sso/GssApi.h"
#include "libs/sso/Initiator.h"

namespace sso {

  // A failed GSSAPI call, with its status values.
  class GssError : public plat::Exception {
  public:
    GssError(const char* message, OM_uint32 major, OM_uint32 minor)
      : Exception(message), major(major), minor(minor) {}
    // Throws for a calling or routine error; logs a context that needs
    // another round.
    static void check(const GssApi& api, const char* operation, OM_uint32 major, OM_uint32 minor);
    OM_uint32 major;
    OM_uint32 minor;
  };

  // "Kerberos" over the GSSAPI library; every initiator loads the library
  // for itself. Contexts ask for mutual authentication, so the server
  // proves itself too.
  class GssInitiator : public Initiator {
  public:
    explicit GssInitiator(const char* location = GssApi::defaultLocation);
    ~GssInitiator() override;
    void setTarget(const char* principal, plat::MBuf<unsigned char>& token) override;
    void step(size_t length, const unsigned char* serverToken,
              plat::MBuf<unsigned char>& reply) override;
    bool established() const override;

  private:
    GssApi api;
    gss_ctx_id_t context;
    gss_name_t target;
    gss_buffer_desc output;
    gss_OID actualMech;
    OM_uint32 retFlags;
    OM_uint32 timeRec;
    bool complete;
  };

  class GssInitiatorFactory : public InitiatorFactory {
  public:
    explicit GssInitiatorFactory(const char* location = GssApi::defaultLocation)
      : location(location) {}
    void packages(std::vector<std::string>& names) override { names.push_back("Kerberos"); }
    std::unique_ptr<Initiator> create(const char* name) override;

  private:
    const char* location;
  };

}

#endif
