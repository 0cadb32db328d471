/*
 * Builds the window in which the user picks a server and an encryption setting and starts or stops
 * a connection. The constructor creates the elements once; afterwards the session's calls switch
 * them between an idle and a connecting state, and the element callbacks turn clicks, edits and
 * keys into steps such as connect, stop or rowChosen. The list of servers sits in the popup of the
 * server field. shownRows mirrors that list row for row, and the header checks that steer
 * selection depend on the two staying in step.
 */
#include "libs/cmisc/desktop/CModuleNewConnDlg.h"

#include "lib1/loc/Format.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Messages.h"
#include "lib2/mui/MuAnimation.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuChoice.h"
#include "lib2/mui/MuImage.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuStatic.h"
#include "lib2/mui/Mui.h"
#include "lib2/qnutil/ProductInfo.h"
#include "lib2/tx/TXDialog.h"
#include "libs/cmisc/Messages.h"
#include "libs/cmisc/CModuleAboutDlg.h"
#include "libs/cmisc/CModuleOptionsDlg.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CSession.h"
#include "libs/vwr/Messages.h"

#include <algorithm>

namespace {

  const cmisc::MessageCatalogue cmiscTexts;
  const vwr::MessageCatalogue vwrTexts;

  // X11 keysym values, compared with the keysym that keyPressed receives.
  const uint32_t keyUp = 0xFF52, keyDown = 0xFF54, keyDelete = 0xFFFF, keyEscape = 0xFF1B;

  // Design units to pixels: ppmm eighths each, halves rounded away from
  // zero.
  int scaled(int v) {
    // With ppmm at 10, 2 units are 20 eighths and (20 + 4) / 8 gives 3, while -2 gives -3.
    // Negative values need their own branch because integer division cuts towards zero: (-20 + 4)
    // / 8 would give -2.
    int eighths = v * static_cast<int>(qnutil::ppmm);
    return eighths >= 0 ? (eighths + 4) / 8 : -((-eighths + 4) / 8);
  }

  // Gives null when there is no feature, when the session has no such module, or when the module
  // is of another type, so callers have to check.
  template <class Module> Module* moduleOf(vwr::CFeature* feature, vwr::CSession* session) {
    return feature ? dynamic_cast<Module*>(feature->findModule(session)) : nullptr;
  }

}

namespace cmisc {

  // Applies the text size percentage before the pixel scaling, and drops the fraction in between:
  // at 125 percent, 820 becomes 1025 and 3 stays 3.
  int CModuleNewConnDlg::textScaled(int v) {
    return scaled(v * static_cast<int>(qnutil::textSizeFactor) / 100);
  }

  CModuleNewConnDlg::CModuleNewConnDlg(vwr::CSession* session, CModuleMru* mru,
                                       CModuleOptionsDlg* options_, CModuleAboutDlg* about_)
    : CModuleNewConnDlgBase(session, mru), options(options_), about(about_) {
    using mui::MuLayout;
    const mui::MuMetrics& metrics = mui::Mui::metrics();

    // The dialog has to exist before the banner and the layouts, which are all created on it.
    dialog.reset(mui::MuDialog::create(
      "NewConnDlg", PLAT_TEXT("cmisc_ncd_window_title"),
      mui::MuSize(textScaled(820), textScaled(300)),
      mui::MuDialog::FixedSize | mui::MuDialog::SizeFromContent));
    dialog->setBackground(mui::MuColour{255, 255, 255});
    banner.reset(new mui::MuDialogBanner(dialog.get(), "header", false));
    banner->setMessage("Zor\xC2\xAE Viewer", "viewerOverlay", mui::MuSize(scaled(88), scaled(88)));

    lyt1 = MuLayout::create(dialog.get(), "lyt1", MuLayout::Vertical);
    server = mui::MuSuperbox::create(lyt1, "server", PLAT_TEXT("cmisc_ncd_server_label"), this,
                                     scaled(400));
    enc = mui::MuChoice::create(lyt1, "enc", PLAT_TEXT("cmisc_ncd_enc_label"), 0);
    mui::MuStatic* lyt1Spacer = mui::MuStatic::create(lyt1, "lyt1Spacer", "");
    lyt1->setChildPolicy(lyt1Spacer, MuLayout::Fixed, metrics.layoutSpacing);

    // btnLyt and connLyt take turns at the bottom of the window: setConnecting shows one and hides
    // the other.
    btnLyt = MuLayout::create(lyt1, "btnLyt", MuLayout::Horizontal);
    lyt1->setChildPolicy(btnLyt, MuLayout::Fixed, metrics.buttonHeight);
    aboutBtn = mui::MuButton::create(btnLyt, "about", PLAT_TEXT("cmisc_ncd_about"));
    optionsBtn = mui::MuButton::create(btnLyt, "options", PLAT_TEXT("cmisc_ncd_options"));
    mui::MuStatic* btnSpacer = mui::MuStatic::create(btnLyt, "btnSpacer", "");
    // The empty stretching item takes up the spare width and so pushes Connect to the right edge.
    btnLyt->setChildPolicy(btnSpacer, MuLayout::Stretch, 1);
    connectBtn = mui::MuButton::create(btnLyt, "connect", PLAT_TEXT("cmisc_ncd_connect"));
    btnLyt->setChildPolicy(connectBtn, MuLayout::Fixed, textScaled(200));

    connLyt = MuLayout::create(lyt1, "connLyt", MuLayout::Horizontal);
    connLyt->setShown(false);
    spinner.reset(new mui::MuSpinner(connLyt, 1, mui::MuSize(scaled(32), scaled(32))));
    connLyt->setChildPolicy(spinner->getImage(), MuLayout::Preferred | MuLayout::Centre, 0);
    connStatic = mui::MuStatic::create(connLyt, "connStatic", "");
    connLyt->setChildPolicy(connStatic, MuLayout::Stretch | MuLayout::Centre, 1);
    stopBtn = mui::MuButton::create(connLyt, "stopBtn", PLAT_TEXT("cmisc_ncd_stop"));
    connLyt->setChildPolicy(stopBtn, MuLayout::Fixed | MuLayout::Centre, textScaled(200));

    // The list is created inside the server field's popup, so the code asks the popup, not the
    // list, whether the rows are on view.
    list = mui::MuList::create(server->getPopup(), "list", 2, this);
    list->addColumn(0, 1, nullptr, -1);
    list->addColumn(1, 0, nullptr, -1);

    fillEncryptionChoice();
    server->setTooltip(PLAT_TEXT("cmisc_ncd_server_tip"));
    aboutBtn->setTooltip(PLAT_TEXT("cmisc_ncd_about_tip"));
    optionsBtn->setTooltip(PLAT_TEXT("cmisc_ncd_options_tip"));
    connectBtn->setTooltip(PLAT_TEXT("cmisc_ncd_connect_tip"));
    // Both fields get the wider of the two label widths, so that their input areas line up in any
    // language.
    int labels = std::max(server->labelWidth(), enc->labelWidth()) + metrics.labelGap;
    server->setLabelWidth(labels);
    enc->setLabelWidth(labels);
    server->setFocus();
    dialog->setSpecialButton(mui::MuDialog::Default, connectBtn);
    dialog->keyCallback = this;
    dialog->addObserver(this);
    list->addObserver(this);
  }

  // The spinner and the banner were built on elements of the dialog, so they are released while it
  // still exists.
  CModuleNewConnDlg::~CModuleNewConnDlg() {
    shownRows.clear();
    spinner.reset();
    banner.reset();
    dialog.reset();
  }

  void CModuleNewConnDlg::fillEncryptionChoice() {
    enc->clear();
    plat::DString tip;
    tip.appendFormat("%s\n", PLAT_TEXT("vwr_enc_tip_header"));
    // The item ids 0 to 4 are the numbers that optionsChanged selects and getEncryptionIndex
    // returns, so the order of the two key tables must match the values of the encryption option.
    // Both tables need at least five entries.
    for (int id = 0; id < 5; id++) {
      plat::String name(PLAT_TEXT(vwr::encryptionLabelKeys[id]));
      enc->setItem(id, name.get());
      plat::DString line;
      loc::format(line, PLAT_RAW_TEXT("vwr_enc_tip_fmt"),
                  {name.get(), PLAT_TEXT(vwr::encryptionTipKeys[id])});
      tip.appendFormat("  %s\n", line.str());
    }
    enc->setTooltip(tip.str());
  }

  // The session's view

  bool CModuleNewConnDlg::isShown() { return dialog->isShown(); }

  // Stops the spinner when showing as well as when hiding, so a caller that wants it to turn has
  // to call setConnecting(true) afterwards.
  void CModuleNewConnDlg::setShown(bool shown) {
    spinner->setRunning(false);
    dialog->setShown(shown);
  }

  // The focus moves before its old place goes away: to connLyt before the server field is
  // disabled, and back to the re-enabled server field before connLyt is hidden. Turning it on also
  // resets the status text, so a special message has to be set after this call.
  void CModuleNewConnDlg::setConnecting(bool on) {
    if (on) {
      setStatusText(nullptr);
      connLyt->setShown(true);
      connLyt->setFocus();
    }
    btnLyt->setShown(!on);
    server->setEnabled(!on);
    enc->setEnabled(!on);
    if (!on) {
      if (isShown()) server->setFocus();
      connLyt->setShown(false);
    }
    spinner->setRunning(on);
    // One of the two button rows has just appeared and the other gone, so the column is laid out
    // again.
    lyt1->updateLayout();
  }

  // Null brings back the standard connecting message; an empty string is shown as it is.
  void CModuleNewConnDlg::setStatusText(const char* text) {
    connStatic->setText(text ? text : PLAT_TEXT("cmisc_ncd_msg_connecting"), false, false);
  }

  TXWindow* CModuleNewConnDlg::getWindow() {
    return static_cast<TXWindow*>(dialog->nativeWindow());
  }

  void CModuleNewConnDlg::optionsChanged(vwr::CConnOptions* options) {
    enc->setSelected(options->encryption.getInt());
    // A value set by policy is displayed but cannot be changed here.
    enc->setLocked(options->encryption.getPriority() == plat::PolicyPriority);
  }

  // Display hooks

  void CModuleNewConnDlg::showPopup() {
    if (!server->getPopup()->isShown()) server->setPopupShown(true);
  }

  void CModuleNewConnDlg::setServerText(const char* text) { server->setText(text); }

  std::string CModuleNewConnDlg::getServerText() {
    plat::String text = server->getText();
    // Building a std::string from a null pointer is undefined, so a missing text becomes an empty
    // one.
    return text.get() ? text.get() : "";
  }

  int CModuleNewConnDlg::getEncryptionIndex() { return enc->getSelected(); }

  // Reuses the rows that are there: going from 5 entries to 3 removes rows 4 and 3 and rewrites 0
  // to 2, while a longer list gets new rows at the end.
  void CModuleNewConnDlg::setRows(const vwr::ServerListEntries& rows) {
    shownRows = rows;
    int count = static_cast<int>(rows.size());
    while (list->rowCount() > count) list->removeRow(list->rowCount() - 1);
    for (int i = 0; i < count; i++) {
      if (i >= list->rowCount()) list->insertRow(-1);
      vwr::ServerListEntry* entry = rows[i].get();
      if (entry->isHeader()) {
        // A header has its label in the first column and nothing in the second; other entries have
        // an icon name there and the label beside it.
        list->setRowTexts(i, {entry->label.get(), nullptr});
      } else {
        list->setRowTexts(i, {entry->iconName(), entry->label.get()});
      }
    }
    // The number of rows may have changed under an open popup.
    if (server->getPopup()->isShown()) server->fitPopup();
  }

  void CModuleNewConnDlg::selectRow(int row) { list->setSelected(row); }

  int CModuleNewConnDlg::selectedRow() { return list->getSelected(); }

  // Element callbacks

  void CModuleNewConnDlg::notify(mui::MuElement* element, int event) {
    // A double click on a row chooses it as Return in the list does.
    if (element == list && event == mui::MuElement::RowActivated) {
      activated(element);
      return;
    }
    mui::MuObserver::notify(element, event);
  }

  // The options and about modules may be null, in which case their buttons do nothing. Activating
  // the list only closes the popup, as taking over a row is the work of changed.
  void CModuleNewConnDlg::activated(mui::MuElement* element) {
    if (element == aboutBtn) {
      if (about) about->showDialog();
    } else if (element == optionsBtn) {
      if (options) options->showDialog();
    } else if (element == connectBtn) {
      connect();
    } else if (element == stopBtn) {
      stop();
    } else if (element == list) {
      server->setPopupShown(false);
    } else if (element == server) {
      dropDownOpened();
      showPopup();
    }
  }

  void CModuleNewConnDlg::changed(mui::MuElement* element) {
    if (element == list)
      rowChosen();
    else if (element == server)
      serverTextChanged();
  }

  void CModuleNewConnDlg::closed(mui::MuDialog* d) {
    if (d == dialog.get()) session->close(true);
  }

  // Cancel just closes the dialog; ending the session is left to closed.
  bool CModuleNewConnDlg::handleAction(int which, mui::MuDialog*) {
    if (which == mui::MuDialog::Cancel) {
      dialog->close();
      return true;
    }
    // Return while connecting must not press the hidden Connect again.
    return which == mui::MuDialog::Default && !btnLyt->isShown();
  }

  // True means the key is used up. Delete and Escape return false even after acting, so the
  // superbox still handles them too.
  bool CModuleNewConnDlg::keyPressed(mui::MuSuperbox*, uint32_t keysym) {
    switch (keysym) {
    case keyUp:
      moveSelection(-1);
      return true;
    case keyDown:
      moveSelection(1);
      return true;
    case keyDelete:
      if (server->getPopup()->isShown()) deleteRecentRow();
      return false;
    case keyEscape:
      // The superbox closes the list.
      if (server->getPopup()->isShown()) cancelSteps();
      return false;
    default:
      return false;
    }
  }

  void CModuleNewConnDlg::moveSelection(int step) {
    // Has to come before showPopup, which would make the answer true every time.
    stepping(server->getPopup()->isShown());
    showPopup();
    int count = list->rowCount();
    int row = selectedRow();
    // Steps over headers: with headers at 0 and 3, going down from 2 lands on 4. Going up from 1
    // passes 0 and ends at -1. The range is tested first because isRowSelectable also says yes to
    // rows that do not exist.
    do {
      row += step;
    } while (row >= 0 && row < count && !isRowSelectable(list, row));
    if (row >= 0 && row < count) {
      selectRow(row);
      rowChosen();
    } else if (row < 0) {
      // Nothing selectable lies above, so the selection stays and the list scrolls to its top,
      // which brings a leading header into view.
      list->scrollTo(0);
    }
  }

  // A row outside shownRows, including -1, counts as no header.
  bool CModuleNewConnDlg::isHeader(int row) const {
    return row >= 0 && static_cast<size_t>(row) < shownRows.size() && shownRows[row]->isHeader();
  }

  bool CModuleNewConnDlg::isRowSelectable(mui::MuList*, int row) { return !isHeader(row); }

  bool CModuleNewConnDlg::isHeadingRow(mui::MuList*, int row) { return isHeader(row); }

  // The feature

  CFeatureNewConnDlg::CFeatureNewConnDlg(vwr::CFeatureMgr* mgr, vwr::CFeature* optionsFeature_,
                                         vwr::CFeature* aboutFeature_)
    : CFeatureNewConnDlgBase("NewConnDlg", mgr), optionsFeature(optionsFeature_),
      aboutFeature(aboutFeature_) {}

  // The options and about modules are looked up once, here, so they have to exist for this session
  // already; otherwise their buttons stay without effect. The caller receives the new module as a
  // plain pointer.
  CModuleNewConnDlgBase* CFeatureNewConnDlg::createDlgModule(vwr::CSession* session,
                                                            CModuleMru* mru) {
    return new CModuleNewConnDlg(session, mru, moduleOf<CModuleOptionsDlg>(optionsFeature, session),
                                 moduleOf<CModuleAboutDlg>(aboutFeature, session));
  }

}
