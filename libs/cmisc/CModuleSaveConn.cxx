/*
 * Saves the session's connection by handing its text to the address-book program, with a dialog as
 * the fallback. menuAction picks the route from UseAddrBook; sendToAddressBook tries the socket,
 * starts the program if that fails and then retries, while writeToPipe makes one attempt and
 * reports its failure as text. Every failure on that route is logged and ends in askAndShowDialog,
 * so the user can still save.
 */
#include "libs/cmisc/CModuleSaveConn.h"

#include "lib1/os/LaunchProcess.h"
#include "lib1/os/ProgramPath.h"
#include "lib1/os/RuntimeDir.h"
#include "lib1/os/UnixIo.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/MBuf.h"
#include "lib1/plat/Messages.h"
#include "lib1/plat/Time.h"
#include "lib1/rdr/MemOutStream.h"
#include "libs/cmisc/FileOptions.h"
#include "libs/cmisc/Messages.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"

#include <unistd.h>

namespace cmisc {

  plat::BoolParameter useAddrBook("UseAddrBook", plat::TextKey("cmisc_param_useaddrbook"), true);

  namespace {

    plat::LogWriter vlog("CModuleSaveConn");
    MessageCatalogue catalogue;
    CModuleSaveConn::DialogFactory dialogFactory = nullptr;

    const char* const addressBook = "rodorezevuv";
    // If no try succeeds and the program keeps running, the sleeps add up to 100 + 9 * 1000 ms,
    // about 9 seconds, before the dialog appears.
    const int startWaitMs = 100, retryWaitMs = 1000, attempts = 9;
    const size_t maxText = 65535;

    // The connection file's text, password included; one too long for the
    // message's length field throws rather than being sent cut short.
    void connectionText(const vwr::CConnOptions& options, plat::MBuf<unsigned char>& text) {
      text.setWipe(true);  // it holds the stored password
      rdr::MemOutStream ms;
      ms.setSecret();
      writeOptions(ms, options, true);
      ms.takeBuffer(text);
      if (static_cast<size_t>(text.length()) > maxText)
        throw plat::ExceptionFmt("connection text of %d bytes does not fit the address book's message",
                                 text.length());
    }

  }

  void CModuleSaveConn::setDialogFactory(DialogFactory factory) { dialogFactory = factory; }

  CModuleSaveConn::CModuleSaveConn(vwr::CSession* session) : CModuleCommand(session) {
    addToolbarEntry(0, "cmisc_saveconn_tb", "save");
    addF8Entry(4, "cmisc_saveconn_f8menu");
  }

  void CModuleSaveConn::connectionChanged(vwr::CConn*, bool created) {
    if (created && session->incoming) removeEntries();
  }

  void CModuleSaveConn::menuAction(ui::Menu::Item*) {
    if (!useAddrBook) {
      askAndShowDialog();
      return;
    }
    if (session->desktop) session->desktop->exitFullScreen();
    sendToAddressBook();
  }

  void CModuleSaveConn::socketPath(plat::DString& out) {
    os::runtimeSocketPath(out, "save", nullptr, addressBook, 0, 0);
  }

  void CModuleSaveConn::sendToAddressBook() {
    plat::String error;
    try {
      // A text that can never be sent starts no program.
      plat::MBuf<unsigned char> text;
      // Built here only to test its length; writeToPipe builds its own copy for each try.
      connectionText(session->options, text);
      plat::DString path;
      socketPath(path);
      // A program that is already running takes the message here, and no second one is started.
      if (writeToPipe(path.str(), session->options, &error)) return;
      plat::String program = os::programPath(addressBook, true, false);
      const char* argv[] = {program.get(), nullptr};
      // The early return below destroys launch while the program runs, so it must be detached
      // rather than tied to this object.
      os::LaunchProcess launch(argv, os::LaunchProcess::DetachAtDestroy);
      launch.start();
      plat::sleepMs(startWaitMs);
      for (int i = 0; i < attempts; i++) {
        int status = 0;
        // Polls without waiting; once the program has exited, further tries are pointless, and its
        // status replaces the last socket error in the log.
        if (launch.wait(&status, 0)) {
          plat::ExceptionFmt exited("process exited, status 0x%x", status);
          error = plat::String(exited.str());
          break;
        }
        if (writeToPipe(path.str(), session->options, &error)) return;
        plat::sleepMs(retryWaitMs);
      }
    } catch (plat::Exception& e) {
      error = plat::String(e.str());
    }
    vlog.error("Error contacting/launching address book: %s", error.get() ? error.get() : "");
    askAndShowDialog();
  }

  bool CModuleSaveConn::writeToPipe(const char* path, const vwr::CConnOptions& options,
                                    plat::String* error) {
    plat::MBuf<unsigned char> text;
    try {
      // Only a directory that is this user's alone, and a server running
      // as this user, may receive the password.
      os::makeRuntimeDir();
      os::UnixIo io(path, -1);
      // The check on the peer's user must come before the first write, since the text holds the
      // password.
      io.credTransferCheck(geteuid());
      connectionText(options, text);
      // The length goes first so the reader knows where the text ends: 300 bytes are announced as
      // 01 2C. connectionText has already refused anything above 65535, so the cast loses nothing.
      io.outStream->writeU16(static_cast<uint16_t>(text.length()));
      io.outStream->writeBytes(text.data(), static_cast<size_t>(text.length()));
      // Written out here, so that a failure falls back to the dialog.
      io.outStream->flush();
      return true;
    } catch (plat::Exception& e) {
      *error = plat::String(e.str());
      return false;
    }
  }

  void CModuleSaveConn::askAndShowDialog() {
    // Without an installed factory dialog stays null, which is logged instead of dereferenced.
    if (!dialog && dialogFactory) dialog.reset(dialogFactory(session));
    if (!dialog) {
      vlog.error("no window to save the connection in");
      return;
    }
    // The question is put only when a password is stored; otherwise the dialog is told to leave it
    // out.
    bool includePassword = !session->options.password.empty() && dialog->askIncludePassword();
    dialog->showFor(session->options.host.get(), includePassword);
  }

}
