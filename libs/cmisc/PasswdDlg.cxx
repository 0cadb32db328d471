/*
 * Shows a window asking for a user name, a password or both, and hands the result to a callback.
 * The constructor builds the widgets, setDetails() fills, sizes and shows them, and a button or a
 * close leads to finish(), which hides the window and starts a zero-delay timer. timerExpired()
 * then reads the edits and answers. Whether a field was asked for is carried by the enabled state
 * of its edit, set in setDetails() and read back by answerOf().
 */
#include "libs/cmisc/PasswdDlg.h"

#include "lib1/plat/Messages.h"
#include "lib1/plat/String.h"
#include "lib2/mui/MuButtonBar.h"
#include "lib2/mui/MuDialog.h"
#include "lib2/mui/MuEdit.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuStatic.h"
#include "lib2/mui/Mui.h"

#include <algorithm>

namespace cmisc {

  namespace {
    // Fixed size, no hide, modal, sized from the given size.
    const uint32_t dialogFlags = 0x4b;
    const int maximumWidth = 1200;

    // The text of an enabled, unlocked edit, else null.
    plat::String answerOf(mui::MuEdit* edit) {
      if ((edit->getFlags() & mui::MuElement::Disabled) || edit->isLocked())
        return plat::String();
      return edit->getText();
    }
  }

  PasswdDlg::PasswdDlg(Callback* callback, const char* title, void* parentWindow)
    : callback(callback),
      dialog(mui::MuDialog::create("PasswdDlg", title, mui::Mui::scaled(700, 200), dialogFlags,
                                   nullptr, parentWindow)),
      timer(this) {
    mainLayout = mui::MuLayout::create(dialog.get(), "main", mui::MuLayout::Vertical);
    serverRow.reset(new mui::MuLabelledItem(mainLayout, "server", "", ""));
    userEdit = mui::MuEdit::create(mainLayout, "uedit", PLAT_TEXT("cmisc_passwddlg_username"),
                                   mui::MuEdit::Text);
    passwdEdit = mui::MuEdit::create(mainLayout, "pedit", PLAT_TEXT("cmisc_passwddlg_passwd"),
                                     mui::MuEdit::Password);
    extraLayout = mui::MuLayout::create(mainLayout, "extra", mui::MuLayout::Vertical);
    separator = mui::MuStatic::create(extraLayout, "line", nullptr, mui::MuStatic::HorizontalLine);
    catchphraseRow.reset(new mui::MuLabelledItem(
      extraLayout, "catchphrase", PLAT_TEXT("cmisc_passwddlg_catchphrase"), ""));
    signatureRow.reset(new mui::MuLabelledItem(
      extraLayout, "signature", PLAT_TEXT("cmisc_passwddlg_signature"), ""));
    buttons.reset(new mui::MuButtonBar(mainLayout, mui::MuButtonBar::Ok | mui::MuButtonBar::Cancel));
    dialog->addObserver(this);
  }

  PasswdDlg::~PasswdDlg() {
    // Stopped first, so that no answer goes out during destruction.
    timer.stop();
    // The edits may hold what was typed: overwrite before the window goes.
    userEdit->setText("");
    passwdEdit->setText("");
    dialog->addObserver(this, false);
    buttons.reset();
    dialog.reset();
  }

  // With catchphrase and signature both null their block is hidden; with one null its row stays
  // blank. The focus goes to the user edit only for an empty user name, otherwise to the password.
  void PasswdDlg::setDetails(const char* serverCaption, const char* server, const char* user,
                             bool wantPassword, const char* catchphrase, const char* signature) {
    serverRow->getCaption()->setText(serverCaption);
    serverRow->getValue()->setText(server);
    bool extra = catchphrase || signature;
    extraLayout->setShown(extra);
    if (extra) {
      catchphraseRow->getValue()->setText(catchphrase ? catchphrase : "");
      signatureRow->getValue()->setText(signature ? signature : "");
    }

    // One common caption width lines the values up: captions 80, 120 and 100 wide give 120, plus
    // the gap. The extra rows count only when shown.
    int captions = std::max({0, serverRow->getCaption()->preferredWidth(0),
                             userEdit->labelWidth(), passwdEdit->labelWidth()});
    if (extra)
      captions = std::max({captions, catchphraseRow->getCaption()->preferredWidth(0),
                           signatureRow->getCaption()->preferredWidth(0)});
    captions += mui::Mui::metrics().labelGap;
    serverRow->setLabelWidth(captions, -1);
    userEdit->setLabelWidth(captions);
    passwdEdit->setLabelWidth(captions);
    catchphraseRow->setLabelWidth(captions, -1);
    signatureRow->setLabelWidth(captions, -1);

    int widest = 0;
    for (int i = 0; i < static_cast<mui::MuContainer*>(mainLayout)->childCount(); i++)
      widest = std::max(widest, static_cast<mui::MuContainer*>(mainLayout)->childAt(i)->preferredWidth(0));
    // The window grows to fit but never shrinks. At a scale of one, contents needing 900 widen the
    // initial 700 to 900, and those needing 1500 stop at 1200.
    int width = std::min(widest + mui::Mui::metrics().layoutSpacing +
                           2 * mui::Mui::metrics().dialogMargin,
                         mui::Mui::scaled(maximumWidth));
    mui::MuSize size = dialog->getSize();
    if (size.width < width)
      dialog->setSize(mui::MuSize(width, size.height));
    dialog->updateLayout();
    dialog->setShown(true);

    // A disabled edit makes answerOf() return null, which tells the receiver that the field was
    // not asked for.
    userEdit->setEnabled(user != nullptr);
    passwdEdit->setEnabled(wantPassword);
    if (user)
      userEdit->setText(user);
    // Without a user name to ask for, the disabled user edit cannot type.
    if (user && !*user)
      userEdit->setFocus();
    else
      passwdEdit->setFocus();
  }

  void PasswdDlg::finish(bool accepted) {
    // Kept in a member because the answer goes out later, from the timer.
    ok = accepted;
    dialog->setShown(false);
    timer.start(0);
  }

  void PasswdDlg::activated(mui::MuElement* element) {
    int id = buttons->buttonId(element);
    if (id == mui::MuButtonBar::Ok || id == mui::MuButtonBar::Cancel)
      finish(id == mui::MuButtonBar::Ok);
  }

  void PasswdDlg::closed(mui::MuDialog*) { finish(false); }

  bool PasswdDlg::timerExpired(plat::Timer*) {
    plat::String user = answerOf(userEdit);
    plat::String password = answerOf(passwdEdit);
    // The edit is emptied once its text has been taken, ahead of the callback.
    passwdEdit->setText("");
    // Members are read out before the call, as none may be touched after it.
    Callback* told = callback;
    bool accepted = ok;
    plat::WipeOnExit wipe{password};
    // The receiver may delete this window.
    told->answered(accepted, user.get(), password.get());
    return false;
  }

}
