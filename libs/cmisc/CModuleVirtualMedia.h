#ifndef LIBS_CMISC_CMODULEVIRTUALMEDIA_H
#define LIBS_CMISC_CMODULEVIRTUALMEDIA_H

#include "libs/rfb/MassStorageExt.h"
#include "libs/cmisc/CModuleCommand.h"

#include <memory>

// Virtual media in one session: the "MStorage" extension on each of its
// connections, and the F8 menu entry that opens the window in which the
// user offers a disk image or device to a server announcing "MStorageC".
class CModuleVirtualMedia : public cmisc::CModuleCommand {
public:
  // The window the entry shows, built on the toolkit: the program installs
  // the factory, each module makes its window once and keeps it.
  class Dialog {
  public:
    virtual ~Dialog() {}
    // Shown without a modal loop; it offers through the extension itself.
    virtual void show() = 0;
  };
  typedef Dialog* (*DialogFactory)(vwr::CSession* session, rfbext::MassStorageExt* massStorage);
  static void setDialogFactory(DialogFactory factory);

  explicit CModuleVirtualMedia(vwr::CSession* session);
  ~CModuleVirtualMedia() override;

  // Storages the server has not released go with their connection: their
  // writer goes too, and a reconnected session offers anew.
  void connectionChanged(vwr::CConn* conn, bool created) override;
  // Adds the entry once, at the first initialisation with "MStorageC".
  void initDone() override;
  void menuAction(ui::Menu::Item* item) override;

  rfbext::MassStorageExt massStorage;
  std::unique_ptr<Dialog> dialog;
};

#endif
