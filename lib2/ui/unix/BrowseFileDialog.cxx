/*
 * Decides whether a typed or picked path may be written to, and on Ok makes sure its folder is
 * there before handing it on. The base dialog keeps the path field and the list; after each of its
 * handlers that can change the path, updateOkForPath() sets Ok again by the rule for files to
 * write. The base ends the dialog and calls accepted(), which ends in pathChosen(), in a question
 * about a missing folder, or in an error box.
 */
#include "lib2/ui/unix/BrowseFileDialog.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/File.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Path.h"
#include "lib2/tx/TXUtil.h"

#include <cstring>
#include <string>

namespace ui {

  namespace {
    plat::LogWriter vlog("BrowseFileDialog");
  }

  BrowseFileDialog::BrowseFileDialog(tx::TXDialog* parent, const char* title)
    : WFileDialog(parent, title) {
    layoutWidgets();
  }

  void BrowseFileDialog::itemActivated(WFileList* l, WFileList::Item* item) {
    WFileDialog::itemActivated(l, item);
    updateOkForPath();
  }

  bool BrowseFileDialog::valueChanged(wvw::Widget* w) {
    // The base sets Ok from its browser's answer, so the test for a writable path has to come
    // after it or be overwritten.
    bool consumed = WFileDialog::valueChanged(w);
    if (w == &pathField) updateOkForPath();
    return consumed;
  }

  void BrowseFileDialog::updateOkForPath() {
    const char* text = pathField.getText();
    bool usable = false;
    try {
      if (plat::fileExists(text)) {
        usable = !plat::isDirectory(text);
      } else {
        plat::String path = getPath();
        // An empty field gives a null path, which must be ruled out before strlen() sees it.
        usable = path.get() && path.get()[strlen(path) - 1] != '/';
      }
    } catch (plat::Exception& e) {
      // Not testable (say, a file used as a folder on the way): no Ok.
      vlog.debug("%s", e.str());
    }
    ok.setEnabled(usable);
    // Zero width and height reach to the window's far edges, and True asks for an Expose event, so
    // the whole dialog is repainted.
    XClearArea(toolkitDisplay, xWindow, 0, 0, 0, 0, True);
  }

  void BrowseFileDialog::accepted() {
    try {
      plat::String path = getPath();
      if (path.isNull()) return;  // Ok stays off without a path; nothing to write
      plat::String dir = plat::dirName(path);
      if (plat::pathExists(dir)) {
        if (!plat::isDirectory(dir))
          throw plat::ExceptionFmt("'%s' exists and is not a directory", dir.get());
        pathChosen(path);
        return;
      }
      std::string question = std::string("Directory '") + dir.get() + "' does not exist. Create?";
      tx::TXMsgBox ask(this, question.c_str(), tx::TXMsgBox::YesNo | tx::TXMsgBox::IconQuestion);
      if (!ask.runModal()) return;
      // If this throws, pathChosen() is skipped and the catch below shows the reason.
      plat::mkDirs(dir, true, false);
      pathChosen(path);
    } catch (plat::Exception& e) {
      vlog.error("%s", e.str());
      tx::TXMsgBox error(parentDialog, e.str(), tx::TXMsgBox::IconError);
      error.runModal();
    }
  }

}
