/*
 * Runs a file dialog in which a path field, a list of one folder and a browser object are kept in
 * step. Typing goes through valueChanged(), which moves the browser to the typed folder and
 * selects the matching name; picking goes through selectionChanged(), which writes the name back
 * to the field. The followSelection flag stops the first from setting off the second. Both rely on
 * reload(), which lists the browser's folder and refreshes completions and layout. Ok and Cancel
 * end the dialog before the subclass hook runs.
 */
#include "lib2/ui/unix/WFileDialog.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/File.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"
#include "lib1/plat/Path.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/ui/DirBrowser.h"
#include "lib2/ui/MessageCatalogue.h"

#include <X11/keysym.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace ui {

  namespace {

    plat::LogWriter vlog("WFileDialog");
    const MessageCatalogue catalogue;

    const int scrollStep = 15, scrollbarRoom = 16;
    // Any path the system takes: a field that cut a longer one would choose
    // another folder.
    const int maxPathLength = PATH_MAX - 1;

    // Null and empty text count as having no slash, so callers that add one turn an empty folder
    // into "/".
    bool endsWithSlash(const char* s) { return s && *s && s[strlen(s) - 1] == '/'; }

    // What a folder that cannot be listed still offers: the way up.
    class WayUp : public WFileList::ItemGetter {
    public:
      // Starting again makes the single entry available for another listing.
      void beginListing() override { given = false; }
      bool nextItem(plat::String* name, bool* directory) override {
        if (given) return false;
        given = true;
        *name = plat::String("..");
        *directory = true;
        return true;
      }

    private:
      bool given = false;
    };

  }

  // Resolves the longest leading part of the path that exists and puts the rest back unresolved,
  // so a file yet to be created still gets a real folder. For "/a/new/f.txt" with just "/a"
  // present, the cut moves from 6 to 2, "/a" is resolved and "new/f.txt" is joined to it. Empty or
  // null text gives a null string.
  plat::String canonicalPath(const char* text) {
    if (!text || !*text) return plat::String();
    std::string n = plat::normalisePath(text).get();
    std::string head = n;
    size_t cut = std::string::npos;
    for (;;) {
      try {
        plat::String real = plat::realPath(head.c_str());
        if (cut == std::string::npos) return real;
        return joinPath(real, n.c_str() + cut + 1);
      } catch (plat::Exception&) {
      }
      size_t next = head.rfind('/');
      if (next == std::string::npos || next == 0) break;
      cut = next;
      head = n.substr(0, cut);
    }
    // No part below the root could be resolved: the text comes back as given, without the
    // normalising.
    return plat::String(text);
  }

  WFileDialog::WFileDialog(tx::TXDialog* parent, const char* title)
    : tx::TXDialog(parent, title, true),
      scrollView(scrollStep),
      list(this),
      messageLabel("", 0),
      pathLabel(PLAT_TEXT("ui_wfiledialog_path"), 0),
      pathField(maxPathLength, true),
      showHidden(PLAT_TEXT("ui_wfiledialog_show_hidden"), "WCheck_check", 0),
      ok(PLAT_TEXT("ui_wfiledialog_ok"), true),
      cancel(PLAT_TEXT("ui_wfiledialog_cancel"), true),
      errorBox(this, "", tx::TXMsgBox::IconError) {
    errorBox.callback = this;
    showHidden.setControlFirst(true);
    scrollView.setChild(&list);
    for (wvw::Widget* w : std::initializer_list<wvw::Widget*>{
           &pathField, &showHidden, &ok, &cancel, &scrollView, &messageLabel, &pathLabel})
      canvas.addChild(w);
    // The layout reads these sizes, so they are set before the resize and the first
    // layoutWidgets().
    rfb::Point label = pathLabel.getPreferredSize();
    pathLabel.setSize(label.x, label.y);
    // Both buttons take cancel's preferred size, which keeps them equal whatever their labels.
    rfb::Point button = cancel.getPreferredSize();
    ok.setSize(button.x + 8, button.y + 4);
    cancel.setSize(button.x + 8, button.y + 4);
    rfb::Point box = showHidden.getPreferredSize();
    showHidden.setSize(box.x, box.y);
    resize(400, 200);
    layoutWidgets();
  }

  WFileDialog::~WFileDialog() {
    // The canvas must not outlive its children's entries.
    setWidget(nullptr);
    // The children are members, destroyed after this body, so the canvas and the scroll view have
    // to let go of them here.
    for (wvw::Widget* w : std::initializer_list<wvw::Widget*>{
           &pathField, &showHidden, &ok, &cancel, &scrollView, &messageLabel, &pathLabel})
      canvas.removeChild(w);
    scrollView.setChild(nullptr);
  }

  void WFileDialog::setBrowser(TreeBrowser* b) {
    browser = b;
    std::string t = browser->getDirectory() ? browser->getDirectory() : "";
    if (plat::isDirectory(pathField.getText()) && !endsWithSlash(t.c_str())) t += "/";
    pathField.setText(t.c_str(), true);
    // With nothing selected the test falls back to the field's text, so the field has to be filled
    // first.
    updateOkButton();
    DirBrowser* dirs = dynamic_cast<DirBrowser*>(browser);
    showHidden.getCheckBox()->setChecked(dirs && (dirs->getFlags() & DirBrowser::ShowHidden));
    // Before the list is on screen there is nothing to fill; attached() makes the first listing.
    if (listShown) reload();
  }

  void WFileDialog::setMessage(const char* text) {
    givenMessage = text ? text : "";
    showMessage();
  }

  void WFileDialog::showMessage() {
    std::string text = givenMessage;
    if (!listingProblem.empty()) text += (text.empty() ? "" : "\n") + listingProblem;
    messageLabel.setText(text.c_str());
    // The label's height depends on its text, so the rows below it and the list above it must be
    // placed again.
    layoutWidgets();
  }

  plat::String WFileDialog::getPath() const { return canonicalPath(pathField.getText()); }

  // The result always ends in "/", so a name can be appended directly; without a browser or a
  // folder it is "/".
  plat::String WFileDialog::getDirectory() const {
    std::string d = browser && browser->getDirectory() ? browser->getDirectory() : "";
    if (!endsWithSlash(d.c_str())) d += "/";
    return plat::String(d.c_str());
  }

  // Appends to the caller's vector, which should arrive empty: the fallback to the typed text
  // applies just when it is still empty at the end. A selected ".." is not counted as a choice.
  void WFileDialog::getSelectedPaths(std::vector<plat::String>* paths) const {
    plat::String dir = getDirectory();
    for (const WFileList::Item& e : list.getItems()) {
      if (!e.selected || strcmp(e.name, "..") == 0) continue;
      paths->emplace_back((std::string(dir.get()) + e.name.get()).c_str());
    }
    if (paths->empty()) paths->emplace_back(pathField.getText());
  }

  void WFileDialog::updateOkButton() {
    std::vector<plat::String> paths;
    getSelectedPaths(&paths);
    ok.setEnabled(!browser || browser->isAcceptable(paths));
  }

  void WFileDialog::reload() {
    plat::String d = getDirectory();
    pathField.setText(d, true);
    std::string problem;
    try {
      list.load(browser);
    } catch (plat::Exception& e) {
      vlog.debug("%s", e.str());
      WayUp up;
      // A failed beginListing() keeps the old entries, so without this the previous folder's names
      // would stay under the new path.
      list.load(&up);
      problem = e.str();
    }
    // A folder that cannot be listed says so rather than look empty.
    if (problem != listingProblem) {
      // Stored first because showMessage() reads it; an unchanged problem skips the new layout.
      listingProblem = problem;
      showMessage();
    }
    // Completions are full paths, starting with the folder itself, because the field holds a full
    // path and not a bare name.
    std::vector<std::string> completions{d.get()};
    for (const WFileList::Item& e : list.getItems())
      if (strcmp(e.name, "..") != 0) completions.push_back(std::string(d.get()) + e.name.get());
    pathField.setCompletions(completions, true);
    scrollView.scrollTo(rfb::Point(0, 0));
    fitList();
  }

  // The width depends on the height, since shorter columns need more of them. The list is first
  // tried at full height; if it is then too wide, it gives up room for the horizontal scroll bar.
  // In a view 380 x 131, a list 500 wide is laid out again at height 115.
  void WFileDialog::fitList() {
    list.setMinWidth(scrollView.width());
    list.setHeight(scrollView.height(), false);
    if (list.width() > scrollView.width()) list.setHeight(scrollView.height() - scrollbarRoom, false);
  }

  void WFileDialog::layoutWidgets() {
    int W = width, H = height, p = padX;
    pathField.setSize(W - pathLabel.width() - 3 * p, pathField.getPreferredSize().y);
    // The text may wrap, so its height is asked for at the final width, and before the scroll view
    // takes what is left.
    messageLabel.setSize(W - 2 * p, messageLabel.getPreferredHeight(W - 2 * p));
    // Five paddings: above the list, between the four rows and below the buttons. With H 200, p 5,
    // no message, a field of 20 and buttons of 24, the list gets 200 - 69 = 131.
    scrollView.setSize(W - 2 * p,
                       H - (messageLabel.height() + pathField.height() + ok.height() + 5 * p));
    fitList();
    canvas.moveChild(&scrollView, rfb::Point(p, p));
    canvas.moveChild(&messageLabel, rfb::Point(p, 2 * p + scrollView.height()));
    int y = 3 * p + scrollView.height() + messageLabel.height();
    canvas.moveChild(&pathLabel, rfb::Point(p, y + (pathField.height() - pathLabel.height()) / 2));
    canvas.moveChild(&pathField, rfb::Point(2 * p + pathLabel.width(), y));
    int y2 = y + pathField.height() + p;
    int x = W - 3 * p - cancel.width() - ok.width() - showHidden.width();
    canvas.moveChild(&showHidden, rfb::Point(x, y2 + (ok.height() - showHidden.height()) / 2));
    canvas.moveChild(&ok, rfb::Point(x + showHidden.width() + p, y2));
    canvas.moveChild(&cancel, rfb::Point(x + showHidden.width() + p + ok.width() + p, y2));
  }

  void WFileDialog::itemActivated(WFileList*, WFileList::Item* item) {
    if (!item->directory) {
      activated(&ok);
      return;
    }
    plat::String old(browser->getDirectory());
    try {
      // Up from a folder that is not there (a name typed) goes to the
      // nearest one above it that is.
      bool up = strcmp(item->name, "..") == 0;
      browser->setDirectory(up ? nearestFolder(plat::dirName(old)) : joinPath(old, item->name));
      // reload() catches a listing error itself and shows just the way up. Loading here first lets
      // the error reach the catch below while the list and the field still show the old folder.
      list.load(browser);
      reload();
      std::string d = browser->getDirectory();
      if (!endsWithSlash(d.c_str())) d += "/";
      pathField.setText(d.c_str(), true);
    } catch (plat::Exception& e) {
      errorBox.setText(e.str(), 1, 1);
      errorBox.show();
      browser->setDirectory(old);
      // Input stays off until dialogDone() hears that the error box has closed.
      ignoreInput(true);
    }
  }

  void WFileDialog::selectionChanged(WFileList*, WFileList::Item* item) {
    if (item) {
      rfb::Rect visible = scrollView.getVisibleRect();
      // Scrolls just far enough to show the item with a margin of 4. In an unscrolled view 380
      // wide, an item ending at 400 gives 404 - 380 = 24.
      if (item->x0 - 4 < visible.tl.x)
        scrollView.scrollTo(rfb::Point(item->x0 - 4, 0));
      else if (item->x1 + 4 > visible.br.x)
        scrollView.scrollTo(rfb::Point(item->x1 + 4 - visible.width(), 0));
    }
    if (!followSelection) return;
    const WFileList::Item* only = nullptr;
    int count = 0;
    for (const WFileList::Item& e : list.getItems()) {
      if (!e.selected) continue;
      only = &e;
      // Two are enough to know that no single name can stand in the field.
      if (++count == 2) break;
    }
    if (count == 1) {
      plat::String p = joinPath(browser->getDirectory(), only->name);
      if (strcmp(p, pathField.getText()) != 0) pathField.setText(p, true);
    } else {
      pathField.setText(getDirectory(), true);
    }
  }

  bool WFileDialog::keyEvent(unsigned keysym, bool down, wvw::Widget* w) {
    switch (keysym) {
    case XK_Escape:
      if (down) activated(&cancel);
      return true;
    case XK_Return:
      if (w != &pathField && w != &list) break;
      // Only a choice Ok would accept ends the dialog.
      if (down && ok.isEnabled()) activated(&ok);
      return true;
    case XK_Up:
    case XK_Down:
      if (down && keysym == XK_Up) list.selectPrevious();
      if (down && keysym == XK_Down) list.selectNext();
      return true;
    case '/':
      if (w == &pathField && down && pathField.getSelectionLength()) {
        // The length may be negative when the selection lies before the cursor; the larger value
        // is its right end either way. Moving there keeps a selected completion, which the slash
        // would otherwise replace.
        int end = std::max(pathField.getCursor(),
                           pathField.getCursor() + pathField.getSelectionLength());
        pathField.setSelection(end, end);
      }
      break;
    case XK_BackSpace:
    case XK_Delete: {
      if (w != &pathField || !down || !pathField.isControlDown()) break;
      // Text already selected is left as it is, and the key goes on to the base.
      if (pathField.getSelectionLength()) break;
      std::string t = pathField.getText();
      int cursor = pathField.getCursor();
      if (keysym == XK_Delete) {
        pathField.setSelection(cursor, static_cast<int>(t.size()));
        break;
      }
      // Control with Backspace selects back to the previous slash, then lets the base handle the
      // key. The search starts at cursor - 2 to pass over a slash just before the cursor: in
      // "/home/user/" with the cursor at 11 it stops at 5 and selects "user/". A leading "/" stays
      // out of the selection.
      int start = t.size() && t[0] == '/' ? 1 : 0;
      for (int i = cursor - 2; i >= 1; i--) {
        if (t[i] == '/') {
          start = i + 1;
          break;
        }
      }
      pathField.setSelection(start, cursor);
      break;
    }
    }
    return tx::TXDialog::keyEvent(keysym, down, w);
  }

  bool WFileDialog::valueChanged(wvw::Widget* w) {
    if (w == &pathField && browser) {
      std::string t = pathField.getText();
      size_t slash = t.rfind('/');
      std::string name;
      if (slash == std::string::npos) {
        name = t;
        browser->setDirectory("/");
        reload();
      } else {
        // "/home/us" splits into "/home" and "us". For "/etc" the slash is at 0 and the part
        // before it would be empty, so the root is named outright.
        std::string dir = slash == 0 ? "/" : t.substr(0, slash);
        name = t.substr(slash + 1);
        const char* current = browser->getDirectory();
        if (!current || dir != current) {
          browser->setDirectory(dir.c_str());
          reload();
        }
      }
      if (!name.empty()) {
        followSelection = false;
        list.selectByName(name.c_str(), true);
        followSelection = true;
      }
      // Comes after the selection, because the selected entries are what the browser is asked
      // about.
      updateOkButton();
      return true;
    }
    DirBrowser* dirs = dynamic_cast<DirBrowser*>(browser);
    if (w == showHidden.getCheckBox() && dirs) {
      bool on = showHidden.getCheckBox()->getState() == 1;
      // A box that already agrees with the flag causes no new listing, as when setBrowser() has
      // just set it from that flag.
      if (on != ((dirs->getFlags() & DirBrowser::ShowHidden) != 0)) {
        dirs->setFlags(on ? dirs->getFlags() | DirBrowser::ShowHidden
                          : dirs->getFlags() & ~DirBrowser::ShowHidden);
        reload();
      }
      return true;
    }
    return tx::TXDialog::valueChanged(w);
  }

  bool WFileDialog::resized(wvw::Widget* w) {
    if (w == &canvas) layoutWidgets();
    return tx::TXDialog::resized(w);
  }

  bool WFileDialog::activated(wvw::Widget* w) {
    if (w == &ok) {
      // Ended before the hook, so accepted() may open boxes of its own with this dialog already
      // finished.
      endDialog(true);
      accepted();
      return true;
    }
    if (w == &cancel) {
      endDialog(false);
      cancelled();
      return true;
    }
    return tx::TXDialog::activated(w);
  }

  bool WFileDialog::attached(wvw::Widget* w) {
    if (w == &list) {
      listShown = true;
      reload();
    }
    return tx::TXDialog::attached(w);
  }

  bool WFileDialog::detached(wvw::Widget* w) {
    // From here setBrowser() leaves the list alone until it is attached again, which lists afresh.
    if (w == &list) listShown = false;
    return tx::TXDialog::detached(w);
  }

  void WFileDialog::dialogDone(tx::TXDialog* dialog, bool) {
    if (dialog == &errorBox) ignoreInput(false);
  }

}
