/*
 * Tests the client end of a GSS context, from the lookup of a package by name to the final token.
 * Stub libraries give the cases a real one will not produce, and a throwaway Kerberos realm gives
 * the real exchange, with the test itself calling the acceptor. The common thread is that a
 * context counts as established only once the server has proved itself.
 */
#include "libs/sso/GssInitiator.h"

#include "tests/libs/sso/TestPackages.h"

#include <gtest/gtest.h>

namespace {

  TEST(GssInitiatorFactory, OffersKerberosOnlyByItsExactName) {
    sso::GssInitiatorFactory factory("/nonexistent/ssolib");
    std::vector<std::string> names;
    factory.packages(names);
    EXPECT_EQ(std::vector<std::string>{"Kerberos"}, names);
    try {
      factory.create("kerberos");
      ADD_FAILURE() << "accepted";
    } catch (const plat::Exception& e) {
      EXPECT_STREQ("Unknown package \"kerberos\"", e.message);
    }
    // The library is looked for only for the right name.
    EXPECT_THROW(factory.create("Kerberos"), plat::SystemException);
  }

  // A context that completes without the mutual flag never checked the
  // server, so it is not established.
  TEST(GssInitiator, ACompleteContextWithoutMutualAuthenticationIsNotEstablished) {
    ssotest::LibDir dir;
    // Each stub function just returns 0, which GSS-API reads as complete, and writes no flags or
    // token.
    sso::GssInitiator initiator(dir.copy(GSS_STUB_COMPLETE_PATH, "libstub.so").c_str());
    plat::MBuf<unsigned char> token;
    initiator.setTarget("host/localhost", token);
    EXPECT_TRUE(token.empty());
    EXPECT_FALSE(initiator.established());
  }

}

#include "tests/support/KerberosRealm.h"

namespace {

  // The system's library against its own acceptor in a throwaway realm.
  TEST(GssInitiatorRealm, MutualContextWithTheHostService) {
    zortest::KerberosRealm realm;
    sso::GssInitiator initiator("/usr/lib/x86_64-linux-gnu/libgssapi_krb5.so.2");
    plat::MBuf<unsigned char> token;
    initiator.setTarget("host/localhost", token);
    ASSERT_FALSE(token.empty());
    // The first token only proves the client; the server's reply is still due.
    EXPECT_FALSE(initiator.established());

    OM_uint32 minor = 0, flags = 0;
    gss_ctx_id_t acceptor = GSS_C_NO_CONTEXT;
    gss_buffer_desc in{static_cast<size_t>(token.length()), token.data()};
    gss_buffer_desc out = GSS_C_EMPTY_BUFFER;
    // The acceptor runs in the same process with the default credential, taking the place of a
    // server.
    OM_uint32 major = gss_accept_sec_context(&minor, &acceptor, GSS_C_NO_CREDENTIAL, &in,
                                             GSS_C_NO_CHANNEL_BINDINGS, nullptr, nullptr, &out,
                                             &flags, nullptr, nullptr);
    ASSERT_EQ(GSS_S_COMPLETE, major) << minor;
    EXPECT_TRUE(flags & GSS_C_MUTUAL_FLAG);
    // Mutual authentication obliges the acceptor to send a token back, and the initiator needs it
    // to finish.
    ASSERT_GT(out.length, 0u);
    plat::MBuf<unsigned char> reply;
    initiator.step(out.length, static_cast<const unsigned char*>(out.value), reply);
    EXPECT_TRUE(reply.empty());
    EXPECT_TRUE(initiator.established());
    // The library allocated this buffer, so the library has to release it.
    gss_release_buffer(&minor, &out);
    gss_delete_sec_context(&minor, &acceptor, GSS_C_NO_BUFFER);
  }

  TEST(GssInitiatorRealm, NoTicketIsAGssError) {
    zortest::KerberosRealm realm;
    realm.forgetTicket();
    sso::GssInitiator initiator("/usr/lib/x86_64-linux-gnu/libgssapi_krb5.so.2");
    plat::MBuf<unsigned char> token;
    try {
      initiator.setTarget("host/localhost", token);
      ADD_FAILURE() << "accepted";
    } catch (const sso::GssError& e) {
      EXPECT_EQ(0u, std::string(e.message).rfind("init_sec_context: ", 0)) << e.message;
      // The upper 16 bits of a major status hold calling and routine errors; the lower ones are
      // only informational.
      EXPECT_NE(0u, e.major & 0xffff0000u);
    }
  }

}
