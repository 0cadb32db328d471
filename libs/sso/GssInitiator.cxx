/*
 * Wraps the client side of a GSSAPI context: a target name goes in, tokens for the server come
 * out, and the server's tokens are fed back until the context completes. The factory makes one
 * initiator per attempt; setTarget imports the name and runs the first step with no input, and
 * later steps continue the same context. Library statuses pass through GssError::check, which
 * turns errors into exceptions before their output is used. The context, name and output buffer
 * belong to the library and are released through the same api object.
 */
#include "libs/sso/GssInitiator.h"

#include "lib1/plat/LogWriter.h"

#include <cstring>

namespace sso {

  namespace {
    plat::LogWriter vlog("GssApi");
  }

  void GssError::check(const GssApi& api, const char* operation, OM_uint32 major,
                       OM_uint32 minor) {
    // The upper 16 bits hold calling and routine errors, the lower ones only supplementary
    // information such as GSS_S_CONTINUE_NEEDED, which must not throw.
    if (major & 0xffff0000u) {
      plat::String majorText = api.statusText(major, GSS_C_GSS_CODE);
      std::string text = std::string(operation) + ": " + majorText.get();
      if (minor != 0) text += std::string(": ") + api.statusText(minor, GSS_C_MECH_CODE).get();
      char codes[64];
      // The minor status appears in hex and as a signed number, since Kerberos codes are usually
      // quoted as negatives: 0x96c73a07 prints as -1765328377. The longest result is 33
      // characters, well within the buffer.
      snprintf(codes, sizeof(codes), " (%08x:%08x, %d)", major, minor, static_cast<int>(minor));
      throw GssError((text + codes).c_str(), major, minor);
    }
    if (major == GSS_S_CONTINUE_NEEDED) vlog.info("Continue needed...");
  }

  GssInitiator::GssInitiator(const char* location)
    : api(location), context(GSS_C_NO_CONTEXT), target(GSS_C_NO_NAME), output(GSS_C_EMPTY_BUFFER),
      actualMech(GSS_C_NO_OID), retFlags(0), timeRec(0), complete(false) {}

  GssInitiator::~GssInitiator() {
    OM_uint32 minor = 0;
    if (context != GSS_C_NO_CONTEXT) api.deleteSecContext(&minor, &context, GSS_C_NO_BUFFER);
    if (target != GSS_C_NO_NAME) api.releaseName(&minor, &target);
    if (output.value) api.releaseBuffer(&minor, &output);
  }

  // The context is not reset here, so this belongs on an initiator that has not stepped yet;
  // TokenDialogue creates a new one for each package.
  void GssInitiator::setTarget(const char* principal, plat::MBuf<unsigned char>& token) {
    OM_uint32 minor = 0;
    if (target != GSS_C_NO_NAME) api.releaseName(&minor, &target);
    gss_buffer_desc name;
    name.length = principal ? strlen(principal) : 0;
    name.value = const_cast<char*>(principal ? principal : "");
    OM_uint32 major = api.importName(&minor, &name, GSS_C_NO_OID, &target);
    GssError::check(api, "import_name", major, minor);
    step(0, nullptr, token);
  }

  void GssInitiator::step(size_t length, const unsigned char* serverToken,
                          plat::MBuf<unsigned char>& reply) {
    OM_uint32 minor = 0;
    if (output.value) api.releaseBuffer(&minor, &output);
    // Cleared before the call, so that a step that throws cannot leave an earlier success
    // standing.
    complete = false;
    gss_buffer_desc input;
    input.length = length;
    input.value = const_cast<unsigned char*>(serverToken);
    // The first call finds GSS_C_NO_CONTEXT and the library stores a new handle in context; later
    // calls advance that one. Kerberos with mutual authentication typically continues after the
    // first token and completes on the server's answer, with an empty output.
    OM_uint32 major = api.initSecContext(&minor, GSS_C_NO_CREDENTIAL, &context, target,
                                         GSS_C_NO_OID, GSS_C_MUTUAL_FLAG, GSS_C_INDEFINITE,
                                         GSS_C_NO_CHANNEL_BINDINGS, &input, &actualMech, &output,
                                         &retFlags, &timeRec);
    GssError::check(api, "init_sec_context", major, minor);
    complete = major == GSS_S_COMPLETE;
    reply.assign(static_cast<const unsigned char*>(output.value), static_cast<int>(output.length));
  }

  bool GssInitiator::established() const {
    // Without the mutual flag the library never checked the server's reply.
    return complete && (retFlags & GSS_C_MUTUAL_FLAG) != 0;
  }

  std::unique_ptr<Initiator> GssInitiatorFactory::create(const char* name) {
    // The comparison is exact, so "kerberos" is refused; callers should pass a name as packages()
    // lists it.
    if (!name || strcmp(name, "Kerberos") != 0)
      throw plat::ExceptionFmt("Unknown package \"%s\"", name ? name : "");
    return std::unique_ptr<Initiator>(new GssInitiator(location));
  }

}
