/*
 * Lets the user pick a device or image file and offers it to the server as a drive. The
 * constructor adds four widgets to the file dialog's canvas and fills in CD-ROM defaults. While
 * the dialog is open, valueChanged keeps the block size in step with the drive type and path.
 * Accepting it leads to dialogDone, which passes the entered values to VirtualMediaOffer and shows
 * the reason if the offer is refused. The session and the mass storage extension are borrowed and
 * must outlive the dialog.
 */
#include "libs/cmisc/tx/VirtualMediaDialog.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"
#include "lib2/tx/TXMsgBox.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/wvw/WTextUnsignedNumberFilter.h"
#include "libs/cmisc/Messages.h"
#include "libs/cmisc/VirtualMediaOffer.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"

#include <string>

namespace {

  cmisc::MessageCatalogue catalogue;

  // The toolkit half of virtual media comes with the program. Sessions
  // made before the display is open (or without one) get no window.
  const bool factoryInstalled =
    (CModuleVirtualMedia::setDialogFactory([](vwr::CSession* s, rfbext::MassStorageExt* e) {
      return toolkitDisplay ? static_cast<CModuleVirtualMedia::Dialog*>(new VirtualMediaDialog(s, e))
                            : nullptr;
    }), true);

  TXWindow* ownerWindow(vwr::CSession* session) {
    // Null without a session or desktop; keepOver then leaves the window without an owner.
    return session && session->desktop ? session->desktop->getTopLevelWindow() : nullptr;
  }

  void keepOver(TXWindow* window, TXWindow* owner) {
    if (owner) XSetTransientForHint(toolkitDisplay, window->xWindow, owner->xWindow);
  }

  const int blockSizeDigits = 8, blockSizeWidth = 240;

}

VirtualMediaDialog::VirtualMediaDialog(vwr::CSession* s, rfbext::MassStorageExt* m)
  : ui::WFileDialog(nullptr, tx::windowTitle(PLAT_TEXT("cmisc_virtualmedia_unix_title"))),
    session(s), massStorage(m),
    driveTypeLabel(PLAT_TEXT("cmisc_virtualmedia_propdlg_label_drivetype"), 0),
    driveType(&canvas, false, false, 64),
    blockSizeField(PLAT_TEXT("cmisc_virtualmedia_propdlg_label_blocksize"), blockSizeDigits),
    readOnlyCheck(PLAT_TEXT("cmisc_virtualmedia_unix_check_readonly"), "WCheck_check", 0) {
  driveType.addItem(VirtualMediaOffer::cdrom, PLAT_TEXT("cmisc_virtualmedia_propdlg_drivetype_cdrom"));
  driveType.addItem(VirtualMediaOffer::disk, PLAT_TEXT("cmisc_virtualmedia_propdlg_drivetype_harddisk"));
  driveType.setSelectedId(VirtualMediaOffer::cdrom);

  // Makes the dialog the receiver of its own result, so that dialogDone runs when it is closed.
  callback = this;
  keepOver(this, ownerWindow(session));

  for (wvw::Widget* w : std::initializer_list<wvw::Widget*>{
         &driveTypeLabel, &driveType, &blockSizeField, &readOnlyCheck})
    canvas.addChild(w);
  rfb::Point p = driveTypeLabel.getPreferredSize();
  driveTypeLabel.setSize(p.x, p.y);
  p = driveType.getPreferredSize();
  driveType.setSize(p.x, p.y);
  blockSizeField.setSize(blockSizeWidth, blockSizeField.getPreferredSize().y);
  p = readOnlyCheck.getPreferredSize();
  readOnlyCheck.setSize(p.x, p.y);

  readOnlyCheck.getCheckBox()->setChecked(true);
  // layoutWidgets works from the width and height, so the size is set before it is called.
  resize(500, 350);
  // Matches the CD-ROM type selected above; valueChanged replaces it when the type changes.
  blockSizeField.getText()->setText("2048");
  blockSizeField.getText()->filter = wvw::WTextUnsignedNumberFilter::instance();

  browser.setDirectory("/dev");
  setBrowser(&browser);
  pathField.setText("/dev/cdrom", true);

  setMessage(PLAT_TEXT("cmisc_virtualmedia_unix_info"));
  layoutWidgets();
  setFixedSize(true);
}

VirtualMediaDialog::~VirtualMediaDialog() {
  // These widgets are members of this class and are destroyed before the base that holds the
  // canvas. Left in place, they would be dangling children of it.
  for (wvw::Widget* w : std::initializer_list<wvw::Widget*>{
         &driveTypeLabel, &driveType, &blockSizeField, &readOnlyCheck})
    canvas.removeChild(w);
}

uint32_t VirtualMediaDialog::blockSize() const {
  // The cast is needed because the widget getters are not const; the text is just read.
  return VirtualMediaOffer::blockSize(
    const_cast<wvw::WLabelText&>(blockSizeField).getText()->getText(), driveType.getSelectedId());
}

uint8_t VirtualMediaDialog::deviceType() const {
  return VirtualMediaOffer::deviceType(driveType.getSelectedId());
}

bool VirtualMediaDialog::isReadOnly() const {
  return const_cast<wvw::WLabelCheckBox&>(readOnlyCheck).getCheckBox()->getState() == 1;
}

uint64_t VirtualMediaDialog::blockCount() const {
  uint32_t size = blockSize();
  uint64_t bytes = 0;
  // The block size goes in by reference, so the division below uses whatever value getSize leaves
  // in it.
  VirtualMediaOffer::getSize(getPathText(), size, bytes);
  // A partial last block is dropped: 1,000,000 bytes in blocks of 2048 give 488. A block size of 0
  // gives 0 instead of a division by zero.
  return size ? bytes / size : 0;
}

bool VirtualMediaDialog::valueChanged(wvw::Widget* w) {
  // Choosing a drive type overwrites the block size, even one typed by hand.
  if (w == &driveType) {
    blockSizeField.getText()->setText(
      driveType.getSelectedId() == VirtualMediaOffer::disk ? "512" : "2048");
  } else if (w == &pathField) {
    uint32_t size = blockSize();
    uint64_t bytes = 0;
    // getSize starts from the entered block size and may change it. The field is rewritten only on
    // success, so a half-typed path that cannot be sized leaves the entry alone.
    if (VirtualMediaOffer::getSize(pathField.getText(), size, bytes))
      blockSizeField.getText()->setText(std::to_string(size).c_str());
  }
  return ui::WFileDialog::valueChanged(w);
}

bool VirtualMediaDialog::attached(wvw::Widget* w) {
  // Remembered before the base handles the event, since that can replace the field's text. It is
  // put back only when the list is attached and the text did change; an empty field keeps what the
  // base filled in.
  std::string path = pathField.getText();
  bool handled = ui::WFileDialog::attached(w);
  if (w == &list && !path.empty() && path != pathField.getText()) pathField.setText(path.c_str(), true);
  return handled;
}

void VirtualMediaDialog::layoutWidgets() {
  const int W = width, H = height, M = padX, G = padX;
  // The three margins are the left edge, the space between label and field, and the right edge.
  pathField.setSize(W - pathLabel.width() - 3 * M, pathField.height());
  // The message's height depends on its width, and the list's height below depends on the message,
  // so this comes first.
  messageLabel.setSize(W - 2 * M, messageLabel.getPreferredHeight(W - 2 * M));
  // The list gets the height the other six rows leave over. Seven rows have eight gaps, counting
  // those at the top and bottom edges; a new row needs its height and one more gap here.
  scrollView.setSize(W - 2 * M, H - (messageLabel.height() + pathField.height() + ok.height() +
                                     driveType.height() + blockSizeField.height() +
                                     readOnlyCheck.height() + 8 * G));
  fitList();
  int y = G;
  canvas.moveChild(&scrollView, rfb::Point(M, y));
  y += scrollView.height() + G;
  canvas.moveChild(&messageLabel, rfb::Point(M, y));
  y += messageLabel.height() + G;
  // Centres the label on its field: a 16 pixel label beside a 24 pixel field sits 4 pixels lower.
  canvas.moveChild(&pathLabel, rfb::Point(M, y + (pathField.height() - pathLabel.height()) / 2));
  canvas.moveChild(&pathField, rfb::Point(2 * M + pathLabel.width(), y));
  y += pathField.height() + G;
  canvas.moveChild(&driveTypeLabel,
                   rfb::Point(M, y + (driveType.height() - driveTypeLabel.height()) / 2));
  canvas.moveChild(&driveType, rfb::Point(3 * M + driveTypeLabel.width(), y));
  y += driveType.height() + G;
  canvas.moveChild(&blockSizeField, rfb::Point(2 * M, y));
  y += blockSizeField.height() + G;
  canvas.moveChild(&readOnlyCheck, rfb::Point(2 * M, y));
  y += readOnlyCheck.height() + G;
  // Aligns the bottom row to the right. With a width of 500, margins of 10, two buttons of 80 and
  // a check box of 120, x is 190 and Cancel ends at 490, one margin from the edge.
  int x = W - 3 * M - cancel.width() - ok.width() - showHidden.width();
  canvas.moveChild(&showHidden, rfb::Point(x, y + (ok.height() - showHidden.height()) / 2));
  canvas.moveChild(&ok, rfb::Point(x + showHidden.width() + M, y));
  canvas.moveChild(&cancel, rfb::Point(x + showHidden.width() + M + ok.width() + M, y));
}

void VirtualMediaDialog::dialogDone(tx::TXDialog* dialog, bool result) {
  ui::WFileDialog::dialogDone(dialog, result);
  // Results of other dialogs and a cancelled dialog end here, after the base has had its turn.
  if (dialog != this || !result) return;
  plat::String path = getPath();
  // Stays null when the session has no connection, and is passed to the offer like that.
  rfb::MsgWriter* writer = session && session->conn ? session->conn->writer() : nullptr;
  plat::String refusal;
  if (VirtualMediaOffer::offer(massStorage, writer, path, blockSizeField.getText()->getText(),
                               driveType.getSelectedId(), isReadOnly(), &refusal))
    return;
  // Reached only when the offer failed; refusal then holds the text to show.
  tx::TXMsgBox box(nullptr, refusal, tx::TXMsgBox::OK | tx::TXMsgBox::IconError);
  keepOver(&box, ownerWindow(session));
  box.runModal();
}
