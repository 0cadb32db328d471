/*
 * Plays the server in a single sign-on dialogue: it reads the client's package names, then puts
 * its offers one after another until one signs on. Within an offer, client tokens go to an
 * acceptor and its answers go back, each behind a 16-bit length. Where no offer succeeds, the
 * security types go on to a user name and password. Bytes move only through the caller's read and
 * write functions, and a failed read ends the run. Outcomes gather in the caller's Result, whose
 * signedOn and refusals are not reset, so each run needs a fresh one.
 */
#include "tests/support/SsoServer.h"

#include <gssapi/gssapi.h>

#include <algorithm>

namespace zortest {

namespace {

// Holds one context across calls: the first accept creates it and later ones continue it, so an
// instance serves a single dialogue.
class GssAcceptor : public SsoAcceptor {
public:
  ~GssAcceptor() override
  {
    OM_uint32 minor = 0;
    if (context_ != GSS_C_NO_CONTEXT)
      gss_delete_sec_context(&minor, &context_, GSS_C_NO_BUFFER);
  }

  bool accept(const Bytes& in, Bytes& out, bool& complete, std::string& who) override
  {
    OM_uint32 minor = 0;
    gss_buffer_desc input{in.size(), const_cast<uint8_t*>(in.data())};
    gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
    gss_name_t client = GSS_C_NO_NAME;
    OM_uint32 major = gss_accept_sec_context(&minor, &context_, GSS_C_NO_CREDENTIAL, &input,
                                             GSS_C_NO_CHANNEL_BINDINGS, &client, nullptr,
                                             &output, nullptr, nullptr, nullptr);
    // Copied before the library's buffer is released, and on failure too, as GSS-API may return an
    // error token.
    const uint8_t* bytes = static_cast<const uint8_t*>(output.value);
    out.assign(bytes, bytes + output.length);
    gss_release_buffer(&minor, &output);
    complete = major == GSS_S_COMPLETE;
    if (complete && client != GSS_C_NO_NAME) {
      gss_buffer_desc name = GSS_C_EMPTY_BUFFER;
      if (gss_display_name(&minor, client, &name, nullptr) == GSS_S_COMPLETE)
        who.assign(static_cast<const char*>(name.value), name.length);
      gss_release_buffer(&minor, &name);
    }
    if (client != GSS_C_NO_NAME)
      gss_release_name(&minor, &client);
    // GSS_S_CONTINUE_NEEDED is no error: it gives true with complete false, and tryOffer reads
    // another token.
    return !GSS_ERROR(major);
  }

private:
  gss_ctx_id_t context_ = GSS_C_NO_CONTEXT;
};

// Takes the place of a token's length, so a token can have at most 65534 bytes. Either side may
// send it.
constexpr unsigned kPackageFailed = 0xffff;

} // namespace

std::unique_ptr<SsoAcceptor> makeGssAcceptor()
{
  return std::make_unique<GssAcceptor>();
}

SsoServer::SsoServer(Read read, Write write, bool method4)
  : read_(std::move(read)), write_(std::move(write)), method4_(method4)
{
}

bool SsoServer::readString8(std::string& s)
{
  uint8_t length;
  if (!read_(&length, 1))
    return false;
  s.resize(length);
  // A zero length is a valid empty string and must not reach read_.
  return !length || read_(&s[0], length);
}

bool SsoServer::run(uint8_t version, const std::vector<SsoOffer>& offers, const MakeAcceptor& make,
                    int tokenParts, Result& result)
{
  uint32_t count = 0;
  uint8_t b[4];
  if (method4_) {
    if (!read_(b, 2))
      return false;
    count = static_cast<uint32_t>(b[0] << 8 | b[1]);
  } else {
    // The client's one-byte answer is read only to step past it; the next read overwrites it.
    write_({version});
    if (!read_(b, 1) || !read_(b, 4))
      return false;
    count = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
            static_cast<uint32_t>(b[2]) << 8 | b[3];
  }
  // The count is the client's word; the limit keeps it from sizing a huge vector.
  if (count > 64)
    return false;
  result.packages.resize(count);
  for (std::string& name : result.packages)
    if (!readString8(name))
      return false;

  for (const SsoOffer& offer : offers) {
    // True means only that the dialogue ended in order; signedOn tells whether it succeeded.
    if (!tryOffer(offer, make, tokenParts, result))
      return false;
    if (result.signedOn)
      return true;
  }
  write_(WireWriter().string8("").take());
  if (method4_)
    return true;
  return readString8(result.who) && readString8(result.passwd);
}

bool SsoServer::tryOffer(const SsoOffer& offer, const MakeAcceptor& make, int tokenParts,
                         Result& result)
{
  WireWriter hello;
  hello.string8(offer.package);
  if (offer.principal.empty())
    hello.u8(1);
  else
    hello.u8(0).string8(offer.principal);
  write_(hello.take());
  // Without a make function GSS-API serves whatever the package is called; a make that returns
  // null has the client's first token answered with the failure code.
  std::unique_ptr<SsoAcceptor> acceptor = make ? make(offer.package) : makeGssAcceptor();
  for (;;) {
    uint8_t b[2];
    if (!read_(b, 2))
      return false;
    // High byte first: 0x01 0x2c gives 256 + 44 = 300.
    unsigned n = static_cast<unsigned>(b[0] << 8 | b[1]);
    if (n == kPackageFailed) {
      result.refusals++;
      return true;
    }
    Bytes in(n), out;
    if (n && !read_(in.data(), n))
      return false;
    bool complete = false;
    if (!acceptor || !acceptor->accept(in, out, complete, result.who)) {
      write_(WireWriter().u16(kPackageFailed).take());
      return true;
    }
    if (complete && offer.withholdProof) {
      write_(WireWriter().u16(0).take());
      // The refusal the client owes; anything else means it took the word.
      if (!read_(b, 2) || (b[0] << 8 | b[1]) != kPackageFailed)
        return false;
      result.refusals++;
      return true;
    }
    // An empty answer is not sent, because its length of 0 would read as the success mark. A last
    // token must go before that mark.
    if (!out.empty())
      writeToken(out, tokenParts);
    if (complete) {
      write_(WireWriter().u16(0).take());
      result.signedOn = true;
      return true;
    }
  }
}

void SsoServer::writeToken(const Bytes& token, int parts)
{
  Bytes whole = WireWriter().u16(static_cast<unsigned>(token.size())).bytes(token).take();
  if (method4_ || parts <= 1) {
    write_(whole);
    return;
  }
  // Rounded up so that no more than parts pieces result: a 100-byte token makes 102 bytes, in 4
  // parts 26, 26, 26 and 24. With more parts than bytes, each piece is one byte.
  size_t piece = (whole.size() + static_cast<size_t>(parts) - 1) / static_cast<size_t>(parts);
  for (size_t at = 0; at < whole.size(); at += piece)
    write_(Bytes(whole.begin() + static_cast<long>(at),
                 whole.begin() + static_cast<long>(std::min(whole.size(), at + piece))));
}

} // namespace zortest
