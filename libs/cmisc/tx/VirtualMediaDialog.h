#ifndef LIBS_CMISC_TX_VIRTUALMEDIADIALOG_H
#define LIBS_CMISC_TX_VIRTUALMEDIADIALOG_H

#include "lib2/ui/DirBrowser.h"
#include "lib2/ui/unix/WFileDialog.h"
#include "lib2/wvw/WChoice.h"
#include "lib2/wvw/WLabel.h"
#include "lib2/wvw/WLabelCheckBox.h"
#include "lib2/wvw/WLabelText.h"
#include "libs/cmisc/CModuleVirtualMedia.h"

namespace vwr { class CSession; }
namespace rfbext { class MassStorageExt; }

// The window in which the user picks a device or disk image to offer to
// the server, with the drive type, block size and read-only flag. It is
// kept hidden between uses and remembers what was last entered.
class VirtualMediaDialog : public ui::WFileDialog, public CModuleVirtualMedia::Dialog {
public:
  VirtualMediaDialog(vwr::CSession* session, rfbext::MassStorageExt* massStorage);
  ~VirtualMediaDialog() override;

  void show() override { ui::WFileDialog::show(); }
  bool valueChanged(wvw::Widget* w) override;
  // Every showing re-reads the directory; the path entered last stays.
  bool attached(wvw::Widget* w) override;
  void dialogDone(tx::TXDialog* dialog, bool result) override;

  uint32_t blockSize() const;
  uint8_t deviceType() const;
  bool isReadOnly() const;
  uint64_t blockCount() const;
  // The base's rows with ours below the path field.
  void layoutWidgets() override;

  wvw::WChoice* getDriveType() { return &driveType; }
  wvw::WText* getBlockSizeField() { return blockSizeField.getText(); }
  wvw::WCheckBox* getReadOnlyCheck() { return readOnlyCheck.getCheckBox(); }

private:
  vwr::CSession* session;               // not owned; may be null
  rfbext::MassStorageExt* massStorage;  // not owned
  ui::DirBrowser browser;
  wvw::WLabel driveTypeLabel;
  wvw::WChoice driveType;
  wvw::WLabelText blockSizeField;
  wvw::WLabelCheckBox readOnlyCheck;
};

#endif
