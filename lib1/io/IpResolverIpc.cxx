/*
 * Answers resolve requests through callbacks that run later from the dispatcher, never inside
 * resolve itself. Numeric and overlong hosts are queued in answered and delivered by a timer,
 * while names are written to the server and their callbacks queued in pending. Replies carry no
 * identifier, so the order of pending is the only link between a reply and its request. When the
 * connection or a launch fails, the waiting callbacks move to failing and are told one by one.
 */
#include "lib1/io/IpResolverIpc.h"

#include "lib1/io/Endpoint.h"
#include "lib1/io/Messages.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/InStream.h"

#include <cstring>
#include <netinet/in.h>
#include <vector>

namespace {

  plat::LogWriter vlog("IpResolverIpc");

  const bool registered = (io::registerTranslations(), true);

  // The message carries a one-byte length: a longer name would reach the
  // server as a different, shorter one.
  const size_t maxHostLength = 255;

}

namespace io {

  IpResolverIpc::IpResolverIpc()
    : channel(this, "IpResolverIpc", false, true), failTimer(this), answerTimer(this) {
    channel.addReader("IpResolveResult", this);
  }

  IpResolverIpc::~IpResolverIpc() {
    failTimer.stop();
    answerTimer.stop();
  }

  void IpResolverIpc::resolve(IpResolver::Callback* callback, const char* host, int port, int family) {
    if (!host) host = "";
    try {
      // If parseNumeric throws, nothing has been queued yet and the host goes on as a name.
      answered.push_back({callback, IpInfo::parseNumeric(host, port), nullptr});
      answerTimer.start(0);
      return;
    } catch (plat::Exception&) {
      // A name, not a numeric address.
    }
    if (strlen(host) > maxHostLength) {
      answered.push_back(
        {callback, IpInfo(), std::unique_ptr<plat::Exception>(new EndpointInvalid("io_error_endpoint_general"))});
      answerTimer.start(0);
      return;
    }

    pending.push_back(callback);
    // A launch has just failed and the timer will fail all of pending, this request included, so
    // no second launch is tried before that.
    if (failTimer.isRunning()) return;

    if (!channel.getIpc().getIo()) {
      try {
        launchServer();
      } catch (plat::Exception& e) {
        vlog.error("Failed to launch IpResolveServer: %s", e.str());
        // Reporting from the timer keeps the callback from running inside its own call to resolve.
        failTimer.start(0);
        return;
      }
    }

    try {
      rdr::FramedOutStream* out = channel.startMessage("IpResolve");
      out->writeString8(host);
      out->writeU32(static_cast<uint32_t>(port));
      out->writeU32(static_cast<uint32_t>(family));
      out->endMsg(true);
    } catch (plat::Exception& e) {
      vlog.error("%s", e.str());
    }
  }

  void IpResolverIpc::cancel(IpResolver::Callback* callback) {
    // Entries are blanked, not removed. A request already sent still gets its reply, and its slot
    // in pending must be there to absorb it, or each later reply would reach the wrong callback.
    for (Answered& a : answered)
      if (a.callback == callback) a.callback = nullptr;
    for (IpResolver::Callback*& c : pending)
      if (c == callback) c = nullptr;
    // Matters when a callback run by msgIpcClosed cancels another one that is still waiting its
    // turn there.
    for (IpResolver::Callback*& c : failing)
      if (c == callback) c = nullptr;
  }

  bool IpResolverIpc::readMsg(const char*, rdr::InStream* in, MsgIpc*) {
    // Everything is read before anything is done, so that a read that has
    // to wait for more input can start again from the checkpoint.
    IpInfoList addresses;
    std::unique_ptr<plat::Exception> failure;
    int status = in->readU8();
    if (status == 0) {
      unsigned int count = in->readU16();
      // The callback is promised a list that is never empty, so a success without addresses is
      // refused.
      if (count == 0) throw plat::Exception("IpResolveResult without addresses");
      std::vector<unsigned char> bytes;
      for (unsigned int i = 0; i < count; i++) {
        unsigned int length = in->readU16();
        // Only the two exact socket address sizes pass, which bounds the buffer and lets the bytes
        // be read as a sockaddr.
        if (length != sizeof(sockaddr_in) && length != sizeof(sockaddr_in6))
          throw plat::Exception("IpResolveResult with a bad address length");
        bytes.resize(length);
        const uint8_t* data = in->readBytes(bytes.data(), length);
        // readBytes may return a pointer to data held elsewhere instead of filling the buffer it
        // was given.
        if (data != bytes.data()) memcpy(bytes.data(), data, length);
        addresses.push_back(IpInfo(reinterpret_cast<const struct sockaddr*>(bytes.data()), length));
      }
    } else if (status == 1) {
      plat::String text = plat::String::adopt(in->readString8());
      failure.reset(new IpResolveException(text));
    } else {
      int code = in->readS32();
      plat::String text = plat::String::adopt(in->readString8());
      failure.reset(new GetAddrInfoException(GetAddrInfoException::withMessage(code, text)));
    }

    if (failure) {
      vlog.debug("%s", failure->str());
    } else {
      for (const IpInfo& a : addresses) vlog.debug("Resolved %s", a.endpointText());
    }
    if (pending.empty()) return true;
    IpResolver::Callback* callback = pending.front();
    // Removed before the callback runs, so that a resolve or cancel made inside it works on a
    // queue without this request. A cancelled request ends here without a call.
    pending.pop_front();
    if (callback) {
      if (failure)
        callback->resolveFailed(this, *failure);
      else
        callback->resolved(this, addresses);
    }
    return true;
  }

  void IpResolverIpc::msgIpcClosed(MsgIpc*) {
    IpResolveException e("Comms failure to IpResolveServer");
    vlog.debug("%s", e.str());
    // Only the requests the lost server held fail: one made by a callback
    // below goes to the next server and must keep its place for that
    // server's first reply.
    failing.insert(failing.end(), pending.begin(), pending.end());
    pending.clear();
    while (!failing.empty()) {
      IpResolver::Callback* callback = failing.front();
      failing.pop_front();
      if (callback) callback->resolveFailed(this, e);
    }
  }

  bool IpResolverIpc::timerExpired(plat::Timer* timer) {
    // A failed launch takes the same path as a lost connection, so its requests fail with the same
    // exception.
    if (timer == &failTimer) {
      msgIpcClosed(&channel);
      return false;
    }
    while (!answered.empty()) {
      // Moved out first because the callback may add to or blank entries of the queue. A numeric
      // request it makes is appended and delivered by this same loop.
      Answered a = std::move(answered.front());
      answered.pop_front();
      if (!a.callback) continue;
      if (a.failure)
        a.callback->resolveFailed(this, *a.failure);
      else
        a.callback->resolved(this, IpInfoList(1, a.address));
    }
    return false;
  }

}
