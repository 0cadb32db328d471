/*
 * Opens the control socket, vets each incoming connection and passes the accepted ones to
 * CtrlComms. A connection must carry peer credentials for this process's effective user before a
 * byte is written to it. Until the final hand-over this code is responsible for shutting a
 * rejected connection down.
 */
#include "libs/vwr/CtrlCommsListener.h"

#include "lib1/os/NamedPipeListener.h"
#include "lib1/os/UnixIo.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/OutStream.h"
#include "libs/vwr/CtrlComms.h"

#include <unistd.h>

namespace {

  plat::LogWriter vlog("CtrlCommsListener");

}

namespace vwr {

  CtrlCommsListener::CtrlCommsListener(CtrlComms* comms_) : comms(comms_) {
    // An exception must not leave the constructor, because the viewer runs on without a control
    // socket. Clearing listener makes isListening return false, even if the failure came after the
    // socket was made.
    try {
      listener = os::NamedPipeListener::inRuntimeDir("CtrlComms", nullptr, -1, -1);
      listener->setAcceptor(this);
      vlog.info("Listening on %s", listener->getPath());
    } catch (plat::Exception& e) {
      listener.reset();
      vlog.info("Not listening: %s", e.str());
    }
  }

  CtrlCommsListener::~CtrlCommsListener() {}

  void CtrlCommsListener::ioConnected(io::Io* io) {
    try {
      // The listener already drops other users; this holds for any source
      // of connections, and nothing, not even the greeting, reaches them.
      os::UnixIo* unixIo = dynamic_cast<os::UnixIo*>(io);
      // The cast gives null for any other kind of connection, which has no peer user to check.
      if (!unixIo) throw plat::Exception("credTransferCheck(): no peer credentials");
      unixIo->credTransferCheck(geteuid());
      // The client reads in this order, greeting and then credentials. The flush sends both before
      // the channel takes over the stream.
      io->outStream->writeU32(CtrlComms::greeting);
      os::credTransferSend(io);
      io->outStream->flush();
    } catch (plat::Exception& e) {
      vlog.error("closing %s: %s", io->displayName(), e.str());
      io->shutdown(false, false);
      return;
    }
    // Kept outside the try block: CtrlComms::ioConnected shuts io down itself when it cannot set
    // up the connection, and a second shutdown here would act on an object already given away.
    comms->ioConnected(io);
  }

}
