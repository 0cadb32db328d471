/*
 * Supplies the dialog behind an auto-hider: the constructor makes it once, and the settings and
 * the native window request go straight to it.
 */
#include "lib2/mui/MuAutoHiderDlgBase.h"

#include "lib2/mui/MuDialog.h"

namespace mui {

  MuAutoHiderDlgBase::MuAutoHiderDlgBase(const char* name, MuSize panelSize,
                                         ui::AutoHider::Callback* callback)
    : MuAutoHider(callback),
      panel(MuDialog::create(name, "", panelSize, MuDialog::OwnBorder | MuDialog::AutoHiding)) {}

  // Defined here because unique_ptr needs the complete MuDialog to delete the panel, and the
  // header only forward-declares it.
  MuAutoHiderDlgBase::~MuAutoHiderDlgBase() {}

  void MuAutoHiderDlgBase::setMargin(int margin) { panel->setBodyMargin(margin); }

  void MuAutoHiderDlgBase::setSpecialButton(int kind, MuElement* element) {
    panel->setSpecialButton(kind, element);
  }

  void MuAutoHiderDlgBase::setKeyCallback(ActionKeyCallback* callback) {
    panel->keyCallback = callback;
  }

  void MuAutoHiderDlgBase::setClickCallback(ClickCallback* callback) {
    panel->clickCallback = callback;
  }

  void* MuAutoHiderDlgBase::nativeWindow() { return panel->nativeWindow(); }

}
