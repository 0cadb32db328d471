#include "libs/vwr/CtrlCommsListener.h"

#include "lib1/os/NamedPipeListener.h"
#include "lib1/os/RuntimeDir.h"
#include "lib1/os/UnixIo.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/OutStream.h"
#include "libs/vwr/CtrlComms.h"

#include <unistd.h>

namespace {

  plat::LogWriter vlog("CtrlCommsListener");

}

namespace vwr {

  CtrlCommsListener::CtrlCommsListener(CtrlComms* comms_) : comms(comms_) {
    plat::DString path;
    try {
      // Only a directory that is this user's alone keeps other users from
      // planting or replacing the socket; makeRuntimeDir throws otherwise.
      os::makeRuntimeDir();
      os::runtimeSocketPath(path, "CtrlComms", nullptr, nullptr, -1, -1);
      listener.reset(new os::NamedPipeListener(path.str(), false, false, true));
      listener->setAcceptor(this);
      vlog.info("Listening on %s", path.str());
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
      if (!unixIo) throw plat::Exception("credTransferCheck(): no peer credentials");
      unixIo->credTransferCheck(geteuid());
      io->outStream->writeU32(CtrlComms::greeting);
      os::credTransferSend(io);
      io->outStream->flush();
    } catch (plat::Exception& e) {
      vlog.error("closing %s: %s", io->displayName(), e.str());
      io->shutdown(false, false);
      return;
    }
    comms->ioConnected(io);
  }

}
