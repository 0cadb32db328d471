/*
 * Turns one resolve request read from a message channel into exactly one reply. The lookup blocks
 * the channel's thread, and the status byte that opens the reply tells the reader which layout
 * follows.
 */
#include "lib1/io/IpResolveServer.h"

#include "lib1/io/IpResolver.h"
#include "lib1/rdr/InStream.h"

namespace io {

  IpResolveServer::IpResolveServer(MsgIpc* ipc) { ipc->addReader("IpResolve", this); }

  bool IpResolveServer::readMsg(const char*, rdr::InStream* in, MsgIpc* ipc) {
    char host[256];
    in->readString8Into(host);
    int port = static_cast<int>(in->readU32());
    int family = static_cast<int>(in->readU32());
    // The request has been read whole by now, so a later restart does not read it again.
    in->setCheckpoint();

    rdr::FramedOutStream* out = ipc->startMessage("IpResolveResult");
    try {
      IpInfoList addrs;
      resolveHost(addrs, host, port, family);
      PLAT_ASSERT(addrs.size() < 65536);
      out->writeU8(0);
      out->writeU16(static_cast<uint16_t>(addrs.size()));
      for (const IpInfo& a : addrs) {
        PLAT_ASSERT(a.len() < 65536);
        out->writeU16(static_cast<uint16_t>(a.len()));
        out->writeBytes(a.sockaddr(), a.len());
      }
    } catch (GetAddrInfoException& e) {
      // Caught before the general case, which would drop the resolver's code.
      out->writeU8(2);
      out->writeS32(e.code);
      out->writeString8(e.str());
    } catch (plat::Exception& e) {
      out->writeU8(1);
      out->writeString8(e.str());
    }
    out->endMsg(true);
    return true;
  }

}
