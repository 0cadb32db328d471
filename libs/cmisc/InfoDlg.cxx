/*
 * Shows a small window of labelled facts and hides it again on Ok or close. The constructor builds
 * one row for each label key with an empty value. Each setRows call fills the values, lays the
 * columns out anew and shows the window, so one object serves many showings.
 */
#include "libs/cmisc/InfoDlg.h"

#include "lib1/plat/Messages.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuButtonBar.h"
#include "lib2/mui/MuDialog.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuStatic.h"
#include "lib2/mui/Mui.h"
#include "libs/cmisc/Messages.h"

#include <algorithm>
#include <string>

namespace cmisc {

  namespace {
    // The value column in eighths of a millimetre.
    const int valueColumn = 600;
  }

  InfoDlg::InfoDlg(const std::vector<const char*>& labelKeys, void* ownerWindow)
    : ownerWindow(ownerWindow) {
    // The labels and the title are looked up just below, so the texts have to be registered first.
    registerTranslations();
    dialog.reset(mui::MuDialog::create(
      "infodlg", PLAT_TEXT("cmisc_infodlg_title"), mui::MuSize(0, 0),
      mui::MuDialog::FixedSize | mui::MuDialog::NoHide | mui::MuDialog::SizeFromContent));
    vlay = mui::MuLayout::create(dialog.get(), "vlay", mui::MuLayout::Vertical);
    vlay->spacing = 2 * mui::Mui::metrics().labelGap;
    for (size_t i = 0; i < labelKeys.size(); i++) {
      Row row;
      row.layout = mui::MuLayout::create(vlay, std::to_string(i).c_str(), mui::MuLayout::Horizontal);
      row.label = mui::MuStatic::create(row.layout, "label", PLAT_TEXT(labelKeys[i]));
      row.value = mui::MuStatic::create(row.layout, "value", "");
      row.layout->setChildPolicy(row.value, mui::MuLayout::Stretch, 1);
      rows.push_back(row);
    }
    buttons.reset(new mui::MuButtonBar(dialog.get(), mui::MuButtonBar::Ok));
    // A window that only informs: Escape closes it as well as Return.
    buttons->setSpecialButton(mui::MuDialog::Cancel, {mui::MuButtonBar::Ok});
    dialog->addObserver(this);
  }

  InfoDlg::~InfoDlg() {}

  void InfoDlg::setRows(const std::vector<plat::String>& values) {
    // Values and rows are paired by index, in the order of the label keys; values beyond the last
    // row are ignored.
    for (size_t i = 0; i < values.size() && i < rows.size(); i++)
      rows[i].value->setText(values[i].get());
    layoutRows();
    dialog->aboutToShow(ownerWindow);
    dialog->setShown(true);
  }

  void InfoDlg::layoutRows() {
    int widest = 0;
    for (const Row& row : rows) widest = std::max(widest, row.label->preferredWidth(0));
    // All labels get the width of the widest, so the values line up. Label widths of 40, 65 and 50
    // with a spacing of 6 give a column of 71.
    int labelColumn = widest + mui::Mui::metrics().layoutSpacing;
    // The height of 0 is left to the content, as the window was created with SizeFromContent.
    dialog->setSize(mui::MuSize(labelColumn + mui::Mui::scaled(valueColumn), 0));
    for (const Row& row : rows)
      row.layout->setChildPolicy(row.label, mui::MuLayout::Fixed, labelColumn);
    dialog->updateLayout();
  }

  void InfoDlg::activated(mui::MuElement* element) {
    // The window is hidden and not destroyed, so the next setRows can show it again.
    if (element == buttons->findButton(mui::MuButtonBar::Ok)) dialog->setShown(false);
  }

  void InfoDlg::closed(mui::MuDialog*) { dialog->setShown(false); }

}
