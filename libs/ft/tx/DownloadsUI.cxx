/*
 * Draws the download list and turns pointer and key input into actions on its rows. The
 * DownloadsDialog model decides what happens: it adds and removes rows and sets their texts,
 * progress and actions, while input comes back to it through doAction. Rectangles of a row's parts
 * are relative to the row, and painting and hit tests shift them by the row's top minus scrollY. A
 * change in a row's height goes through relayout, which sets the tops anew; smaller changes go
 * through repaintRow. The hovered, pressed and menu rows are plain pointers, so they must be
 * cleared before a row is deleted.
 */
#include "libs/ft/tx/DownloadsUI.h"

#include "lib1/os/SystemInfo.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib2/qnutil/Font.h"
#include "lib2/rfb/PixelBuffer.h"
#include "lib2/rfb/Region.h"
#include "lib2/wvw/WMenuItem.h"
#include "libs/ft/MessageCatalogue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ft {

  namespace {
    plat::LogWriter vlog("DownloadsUI");
    const ft::MessageCatalogue catalogue;

    const unsigned XK_Return = 0xff0d, XK_Up = 0xff52, XK_Down = 0xff54, XK_Delete = 0xffff;
    // Indexed by action number; 0 has no image, and the hover image's name adds Active, as in
    // FTPauseActive.
    const char* const buttonNames[5] = {nullptr, "FTPause", "FTPlay", "FTRetry", "FTClose"};
    const int doubleClickMs = 500;

    bool openWithDesktop(const char* url) { return os::openUrl(url); }

    // The text in lines no wider than width: at blanks where it can, inside
    // a word (a long path) where it must.
    std::vector<std::string> wrapped(qnutil::Font* font, const std::string& text, int width) {
      // Before the list has a usable width the text stays one line, as there is nothing to wrap
      // to.
      if (width <= 0) return {text};
      std::vector<plat::String> lines;
      font->wrapText(text.c_str(), width, lines);
      std::vector<std::string> out;
      for (const plat::String& line : lines) {
        const char* p = line.get();
        const char* end = p + strlen(p);
        // The test comes last so that an empty line still yields one entry and blank lines inside
        // the text survive.
        do {
          const char* fit = font->fitText(p, width, end);
          unsigned c;
          // Where not even one character fits, one is taken all the same; otherwise p would never
          // advance and the loop would not end.
          if (fit == p) qnutil::nextCodePoint(fit, end, c);
          out.emplace_back(p, fit);
          p = fit;
        } while (p != end);
      }
      while (out.size() > 1 && out.back().empty()) out.pop_back();
      // At least one line is returned, which keeps wrapStatus's extra height, counted as lines
      // minus one, from going negative.
      if (out.empty()) out.emplace_back();
      return out;
    }
  }

  DownloadsUI::UrlOpener DownloadsUI::urlOpener = openWithDesktop;

  DownloadsUI::DownloadsUI(ShareDownloader* downloader, Owner* owner_, bool server,
                           wvw::WViewport* viewport_)
    : wvw::WLayout(true), owner(owner_), label(nullptr, "", 0), viewport(viewport_),
      titleFont(qnutil::Font::get("helvB15")), statusFont(qnutil::Font::get("helv15")),
      failImage("FTFail"), clickTimer(this) {
    for (int a = 1; a <= 4; a++) {
      buttonImages[a].reset(new wvw::WImage(buttonNames[a], rfb::Point(20, 20)));
      char name[32];
      snprintf(name, sizeof(name), "%sActive", buttonNames[a]);
      hoverImages[a].reset(new wvw::WImage(name, rfb::Point(20, 20)));
    }
    rowMenu.setVisible(false);
    rowMenu.setInputHandler(this);
    // The label's background is the list's white, not the dialog grey.
    labelStyle = *getStyle();
    if (labelStyle.background == wvw::Colour::lightGrey) labelStyle.background = wvw::Colour::white;
    label.setStyle(&labelStyle);
    label.setAlignment(0, 0);
    label.setWrap(true);
    label.setText(DownloadsDialog::emptyListText(server));
    addChild(&label);
    // Created after the label and the row menu, because addRow and removeRow, which the model may
    // call, use both.
    model.reset(new DownloadsDialog(downloader, this));
    if (viewport) viewport->setViewportChild(this);
  }

  DownloadsUI::~DownloadsUI() {
    // The menu goes first, since it refers to a row. The model follows while the label and the row
    // list still exist, so that a removeRow during its destruction can still lay out the list.
    closeRowMenu();
    model.reset();
    clickTimer.stop();
    removeChild(&label);
  }

  // -- rows

  bool DownloadsUI::Item::offers(int action) const {
    return std::find(actions.begin(), actions.end(), action) != actions.end();
  }

  // The actions that have a button, in the order they were given. A position in this list is what
  // hoverButton and pressedButton hold, and it also places the button in the row.
  std::vector<int> DownloadsUI::Item::buttons() const {
    std::vector<int> out;
    for (int a : actions)
      if (DownloadsDialog::isButtonAction(a)) out.push_back(a);
    return out;
  }

  void DownloadsUI::Item::setIcon(const char* path) {
    view->icons()->setIcon(&icon, path);
    view->repaintRow(this, view->iconRect(this));
  }

  void DownloadsUI::Item::setMultipleIcon() {
    view->icons()->setMultipleIcon(&icon);
    view->repaintRow(this, view->iconRect(this));
  }

  void DownloadsUI::Item::setTitle(const char* text) {
    title = text;
    view->repaintRow(this, view->titleRect(this));
  }

  // Progress runs from 0 to 65535, and a repaint is asked for only when the bar's length in whole
  // pixels changes. With a bar 200 wide, going from 32768 to 32900 stays at 100 and paints
  // nothing, while 33100 gives 101.
  void DownloadsUI::Item::setProgress(uint16_t progress) {
    rfb::Rect bar = view->progressRect(this);
    int w = std::max(0, bar.width());
    bool changed = w * fraction / 65535 != w * progress / 65535;
    fraction = progress;
    if (changed && progressShown) view->repaintRow(this, bar);
  }

  void DownloadsUI::Item::showProgress() {
    if (progressShown) return;
    progressShown = true;
    view->relayout();
  }

  void DownloadsUI::Item::hideProgress() {
    if (!progressShown) return;
    progressShown = false;
    view->relayout();
  }

  void DownloadsUI::Item::setStatus(const char* text, bool failed) {
    // Taken before the text changes. If the number of lines stays the same, so does this area, and
    // repainting it covers both the old and the new text.
    rfb::Rect old = view->statusRect(this);
    status = text;
    if (view->wrapStatus(this)) view->relayout();
    else view->repaintRow(this, old);
    if (failedMark != failed) {
      failedMark = failed;
      view->repaintRow(this, view->failRect(this));
    }
  }

  void DownloadsUI::Item::setActions(int count, const int* list) {
    actions.assign(list, list + count);
    // The buttons take from the status's width.
    if (view->wrapStatus(this)) view->relayout();
    else view->repaintRow(this, view->statusRect(this));
    if (view->hoverRow == this) view->repaintRow(this, view->buttonsRect(this));
    // The buttons may have moved or gone under a resting pointer, so the last position is tested
    // again to find the hovered row and button.
    view->pointerMove(view->getLastPointer(), view);
  }

  FileIcon* DownloadsUI::icons() {
    if (!iconSource) iconSource.reset(new FileIcon);
    return iconSource.get();
  }

  // -- geometry

  rfb::Rect DownloadsUI::iconRect(const Item* row) const {
    int h = row->height();
    return rfb::Rect(3, h / 2 - 26, 55, h / 2 + 26);
  }

  rfb::Rect DownloadsUI::failRect(const Item* row) const {
    rfb::Rect icon = iconRect(row);
    rfb::Point size = const_cast<wvw::WImage&>(failImage).getPreferredSize();
    return rfb::Rect(icon.tl.x, icon.br.y - size.y, icon.tl.x + size.x, icon.br.y);
  }

  // Buttons are 20 wide with gaps of 3 and end 6 pixels from the right edge. Two take 23 * 2 - 3 =
  // 43, so in a list 400 wide they span 351 to 394. Without buttons the area is empty, but its
  // left edge still bounds the title and the progress bar.
  rfb::Rect DownloadsUI::buttonsRect(const Item* row) const {
    int n = static_cast<int>(row->buttons().size());
    int w = n ? 23 * n - 3 : 0;
    return rfb::Rect(width_ - 6 - w, 23, width_ - 6, 43);
  }

  rfb::Rect DownloadsUI::progressRect(const Item* row) const {
    return rfb::Rect(64, 27, buttonsRect(row).tl.x - 6, 39);
  }

  rfb::Rect DownloadsUI::titleRect(const Item* row) const {
    return rfb::Rect(64, 6, progressRect(row).br.x, 24);
  }

  // The first line lies 21 below the title's place, or 36 when the progress bar stands between
  // them: 27 to 45, or 42 to 60. Further lines extend the bottom by statusExtra.
  rfb::Rect DownloadsUI::statusRect(const Item* row) const {
    rfb::Rect r = titleRect(row) + rfb::Point(0, row->progressShown ? 36 : 21);
    r.br.y += row->statusExtra;
    return r;
  }

  // Breaks the status anew for the current width and tells whether the row's extra height changed,
  // in which case the caller must call relayout. Three lines in a font 15 high give an extra of
  // 30. New lines of the same count return false and need only a repaint.
  bool DownloadsUI::wrapStatus(Item* row) {
    row->statusLines = wrapped(statusFont.get(), row->status, titleRect(row).width());
    int extra = (static_cast<int>(row->statusLines.size()) - 1) * statusFont->height;
    if (extra == row->statusExtra) return false;
    row->statusExtra = extra;
    return true;
  }

  // Relies on the tops set by the last relayout: the last row's bottom is the height of the whole
  // list.
  int DownloadsUI::totalHeight() const {
    return rows.empty() ? 0 : rows.back()->top + rows.back()->height();
  }

  // Takes r relative to the row: with the row's top at 120 and scrollY at 50 it moves down by 70.
  // A row not in the list is ignored, so the setters can be used on one that has not been added.
  void DownloadsUI::repaintRow(const Item* row, const rfb::Rect& r) {
    if (std::find(rows.begin(), rows.end(), row) == rows.end()) return;
    rfb::Rect moved = r + rfb::Point(0, row->top - scrollY);
    invalidateRegion(rfb::Region(wvw::clampToRegion(moved)));
  }

  void DownloadsUI::relayout() {
    // Rows may have moved or be gone, so the hover is forgotten until the next pointerMove finds
    // it again.
    hoverRow = nullptr;
    int y = 0;
    for (Item* row : rows) {
      row->top = y;
      y += row->height();
    }
    label.setVisible(rows.empty());
    if (rows.empty()) setChildRect(&label, getRect());
    if (viewport) viewport->setContentSize(rows.empty() ? rfb::Point(width_, height_)
                                                        : rfb::Point(width_, y));
    invalidate();
  }

  void DownloadsUI::setSize(int w, int h) {
    wvw::WLayout::setSize(w, h);
    resized(this);
  }

  bool DownloadsUI::resized(wvw::Widget* w) {
    if (w == this) {
      bool changed = false;
      // wrapStatus stands first in the condition because it must run for each row; the other way
      // round, the first change would skip the remaining rows and leave their lines broken for the
      // old width.
      for (Item* row : rows) changed = wrapStatus(row) || changed;
      if (changed) relayout();
    }
    if (w == this || w == &label) {
      if (rows.empty()) {
        if (w == this) setChildRect(&label, getRect());
        if (viewport) viewport->setContentSize(rfb::Point(width_, height_));
      } else if (viewport) {
        viewport->setContentSize(rfb::Point(width_, totalHeight()));
      }
    }
    return wvw::WLayout::resized(w);
  }

  // An empty list refuses the focus, having no row for the keys to act on.
  bool DownloadsUI::canTakeFocus() {
    return !rows.empty() && wvw::Widget::canTakeFocus();
  }

  // -- the model's view

  void DownloadsUI::showWindow() { owner->showWindow(); }

  // Puts the download on top as the sole selected row. It must be an Item, since the cast is
  // unchecked. The flags are set directly, as relayout repaints the whole list anyway.
  void DownloadsUI::addRow(DownloadsDialog::Download* download) {
    closeRowMenu();
    for (Item* row : rows) row->selected = false;
    Item* row = static_cast<Item*>(download);
    row->selected = true;
    rows.insert(rows.begin(), row);
    relayout();
  }

  // Deletes the row, even one that is not in the list. Before that the menu, pressedRow and,
  // through relayout, hoverRow let go of it, so none of them is left pointing at freed memory.
  void DownloadsUI::removeRow(DownloadsDialog::Download* download) {
    closeRowMenu();
    Item* row = static_cast<Item*>(download);
    auto it = std::find(rows.begin(), rows.end(), row);
    if (it != rows.end()) {
      rows.erase(it);
      if (pressedRow == row) pressedRow = nullptr;
      relayout();
    }
    delete row;
  }

  std::string DownloadsUI::fileUri(const char* path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char* p = path; *p; p++) {
      // Unsigned, because bytes above 127 could otherwise be negative and index outside hex.
      unsigned char c = static_cast<unsigned char>(*p);
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
          c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
        uri += static_cast<char>(c);
      } else {
        uri += '%';
        uri += hex[c >> 4];
        uri += hex[c & 15];
      }
    }
    return uri;
  }

  void DownloadsUI::openPath(const char* path) {
    // Only the model's doAction calls this, i.e. only on the user's action;
    // the path is encoded so that no byte of a name the peer chose can
    // change what the opener is asked for.
    if (urlOpener(fileUri(path).c_str())) return;
    vlog.info("Cannot open %s with the desktop", path);
    owner->showInformation((std::string("File download location is:\n") + path).c_str());
  }

  // -- scrolling and selection

  void DownloadsUI::scrollTo(const rfb::Point& offset) {
    if (offset.y == scrollY) return;
    scrollY = offset.y;
    invalidate();
  }

  // Scrolls just far enough to show the row. With 200 pixels visible from 100, a row from 300 to
  // 360 ends below 300, so the list moves to 360 - 200 = 160.
  void DownloadsUI::scrollIntoView(Item* row) {
    if (!viewport) return;
    if (row->top < scrollY)
      viewport->scrollTo(rfb::Point(0, row->top));
    else if (row->top + row->height() > scrollY + height_)
      viewport->scrollTo(rfb::Point(0, row->top + row->height() - height_));
  }

  // Changes this row alone; keeping a single selection is up to the callers, who deselect the
  // others.
  void DownloadsUI::setSelected(Item* row, bool on) {
    if (row->selected == on) return;
    row->selected = on;
    repaintRow(row, rfb::Rect(0, 0, width_, row->height()));
    if (on) scrollIntoView(row);
  }

  DownloadsUI::Item* DownloadsUI::selectedRow() const {
    for (Item* row : rows)
      if (row->selected) return row;
    return nullptr;
  }

  // Does nothing without a row or when the row does not offer the action, so callers can pass
  // selectedRow's null straight on.
  void DownloadsUI::triggerAction(Item* row, int action) {
    if (row && row->offers(action)) model->doAction(action, row);
  }

  // -- painting

  void DownloadsUI::paint(rfb::FullFramePixelBuffer* pb) {
    wvw::Style* s = getStyle();
    pb->fillRect(getRect(), pixel(pb, s->fieldBackground));
    for (Item* row : rows) {
      int y = row->top - scrollY;
      // Rows wholly above or below the visible part are skipped.
      if (y >= height_ || y + row->height() <= 0) continue;
      rfb::Point at(0, y);
      if (row->selected)
        pb->fillRect(rfb::Rect(0, y, width_, y + row->height()), pixel(pb, s->selectionBackground));
      if (rfb::PixelBuffer* img = row->icon.getShown()) {
        rfb::Rect r = iconRect(row) + at;
        // Centres the image in its box: one of 48 pixels in the 52 available starts 2 pixels in.
        rfb::Point tl(r.tl.x + (r.width() - img->width()) / 2, r.tl.y + (r.height() - img->height()) / 2);
        img->applyPixelOp(img->getRect().tl, pb,
                          rfb::Rect(tl, tl + rfb::Point(img->width(), img->height())),
                          rfb::pixelOpOver);
      }
      if (row->failedMark)
        if (rfb::PixelBuffer* img = failImage.getShown())
          img->applyPixelOp(img->getRect().tl, pb, failRect(row) + at, rfb::pixelOpOver);
      uint32_t textPixel = pixel(pb, row->selected ? s->selectedText : s->text);
      rfb::Rect title = titleRect(row) + at;
      titleFont->drawTextInRect(pb, row->title.c_str(), &title, textPixel, 0, 1, true);
      rfb::Rect status = statusRect(row) + at;
      // Cut back to the height of a single line, since the loop below draws one line at a time and
      // moves the rectangle down by the font's height.
      status.br.y -= row->statusExtra;
      for (const std::string& line : row->statusLines) {
        statusFont->drawTextInRect(pb, line.c_str(), &status, textPixel, 0, 1, true);
        status = status + rfb::Point(0, statusFont->height);
      }
      rfb::Rect area = buttonsRect(row) + at;
      std::vector<int> buttons = row->buttons();
      for (size_t k = 0; k < buttons.size(); k++) {
        int a = buttons[k];
        // The image arrays are filled for 1 to 4 only.
        if (a < 1 || a > 4) continue;
        wvw::WImage* image = (static_cast<int>(k) == row->hoverButton ? hoverImages : buttonImages)[a].get();
        rfb::PixelBuffer* img = image->getShown();
        if (!img) continue;
        rfb::Point tl(area.tl.x + 23 * static_cast<int>(k), area.tl.y);
        img->applyPixelOp(img->getRect().tl, pb, rfb::Rect(tl, tl + rfb::Point(20, 20)),
                          rfb::pixelOpOver);
      }
      if (row->progressShown) {
        rfb::Rect bar = progressRect(row) + at;
        if (!bar.is_empty()) {
          pb->fillRect(bar, pixel(pb, s->background));
          paintBevel(pb, bar, true, false);
          rfb::Rect inner(bar.tl.x + 3, bar.tl.y + 3, bar.br.x - 3, bar.br.y - 3);
          // The filled part of the bar inside its bevel of 3 pixels: an inner width of 194 at
          // 32768 gives 97, and 65535 fills it.
          int w = std::max(0, inner.width()) * row->fraction / 65535;
          if (w > 0 && !inner.is_empty())
            pb->fillRect(rfb::Rect(inner.tl.x, inner.tl.y, inner.tl.x + w, inner.br.y),
                         pixel(pb, s->text));
        }
      }
      int last = y + row->height() - 1;
      pb->fillRect(rfb::Rect(0, last, width_, last + 1), pixel(pb, s->background));
    }
    wvw::WLayout::paint(pb);
  }

  // -- input

  bool DownloadsUI::pointerMove(const rfb::Point& pos, wvw::Widget* w) {
    if (w != this) return false;
    Item* candidate = nullptr;
    int k = -1;
    if (pos.x >= 0 && pos.x < width_) {
      for (Item* row : rows) {
        // The pointer's height within this row, from its position in the scrolled list.
        int y = pos.y + scrollY - row->top;
        if (y < 0 || y >= row->height()) continue;
        candidate = row;
        rfb::Rect area = buttonsRect(row);
        if (pos.x >= area.tl.x && pos.x < area.br.x && y >= area.tl.y && y < area.br.y) {
          // Each button owns 23 pixels, its gap to the right included: offset 22 is still button
          // 0, and 23 is button 1.
          int index = (pos.x - area.tl.x) / 23;
          if (index < static_cast<int>(row->buttons().size())) k = index;
        }
        break;
      }
    }
    if (candidate && candidate == hoverRow) {
      if (k != hoverRow->hoverButton) {
        hoverRow->hoverButton = k;
        repaintRow(hoverRow, buttonsRect(hoverRow));
      }
    } else if (candidate != hoverRow) {
      // The row being left loses its highlight before the new one gains it, so only one button is
      // shown as hovered.
      if (hoverRow && hoverRow->hoverButton != -1) {
        hoverRow->hoverButton = -1;
        repaintRow(hoverRow, buttonsRect(hoverRow));
      }
      hoverRow = candidate;
      if (hoverRow) {
        hoverRow->hoverButton = k;
        repaintRow(hoverRow, buttonsRect(hoverRow));
      }
    }
    return wvw::WLayout::pointerMove(pos, w);
  }

  bool DownloadsUI::buttonDown(int button, wvw::Widget* w) {
    if (w != this) return wvw::WLayout::buttonDown(button, w);
    takeFocus();
    if (button == 0) {
      // A second press on the same row within 500 ms opens the download, if the row offers that.
      if (clickTimer.isRunning() && hoverRow && hoverRow == pressedRow)
        triggerAction(hoverRow, DownloadsDialog::OpenAction);
      else
        clickTimer.start(doubleClickMs);
      // Set only after the comparison above, which needs the row of the previous press.
      pressedRow = hoverRow;
      pressedButton = hoverRow ? hoverRow->hoverButton : -1;
    }
    return wvw::WLayout::buttonDown(button, w);
  }

  bool DownloadsUI::buttonUp(int button, wvw::Widget* w) {
    if (w != this) return wvw::WLayout::buttonUp(button, w);
    // A row may go while the loop below runs its repaints: work on a copy.
    std::vector<Item*> list = rows;
    // The release of any mouse button selects the row under the pointer, and over empty space it
    // clears the selection.
    for (Item* row : list) setSelected(row, row == hoverRow);
    if (button == 2) {
      if (hoverRow) showRowMenu(hoverRow);
      return true;
    }
    // A button acts only when pressed and released on the same button of the same row, so dragging
    // away cancels the click.
    if (button == 0 && hoverRow && hoverRow == pressedRow && hoverRow->hoverButton != -1 &&
        hoverRow->hoverButton == pressedButton) {
      std::vector<int> buttons = hoverRow->buttons();
      int a = buttons[hoverRow->hoverButton];
      PLAT_ASSERT(a != DownloadsDialog::NoAction);
      model->doAction(a, hoverRow);
      return true;
    }
    return wvw::WLayout::buttonUp(button, w);
  }

  bool DownloadsUI::keyEvent(unsigned keysym, bool down, wvw::Widget* w) {
    if (!down || (keysym != XK_Return && keysym != XK_Up && keysym != XK_Down && keysym != XK_Delete))
      return wvw::WLayout::keyEvent(keysym, down, w);
    Item* row = selectedRow();
    if (keysym == XK_Return) {
      triggerAction(row, DownloadsDialog::OpenAction);
    } else if (keysym == XK_Delete) {
      triggerAction(row, DownloadsDialog::RemoveAction);
    } else if (!rows.empty()) {
      bool up = keysym == XK_Up;
      if (!row) {
        // With nothing selected, Up starts at the bottom row and Down at the top one.
        setSelected(up ? rows.back() : rows.front(), true);
      } else {
        size_t i = std::find(rows.begin(), rows.end(), row) - rows.begin();
        // At either end of the list the selection stays where it is; the key still counts as
        // handled.
        if (up ? i > 0 : i + 1 < rows.size()) {
          setSelected(row, false);
          setSelected(rows[up ? i - 1 : i + 1], true);
        }
      }
    }
    return true;
  }

  // -- the row menu

  void DownloadsUI::closeRowMenu() {
    // Entries are taken out of the menu before they are deleted, so it never holds a freed one.
    if (rowMenu.isVisible()) rowMenu.dismiss();
    for (auto& item : menuActions) {
      rowMenu.removeItem(item.first);
      delete item.first;
    }
    menuActions.clear();
    menuRow = nullptr;
  }

  // Offers all of the row's actions, including those without a button. The entries are kept in
  // menuActions with their actions and live until the next closeRowMenu.
  void DownloadsUI::showRowMenu(Item* row) {
    closeRowMenu();
    if (row->actions.empty()) return;
    for (int a : row->actions)
      menuActions[new wvw::WMenuItem(&rowMenu, DownloadsDialog::actionName(a), false)] = a;
    menuRow = row;
    rowMenu.popup(getLastPointer(), this);
  }

  bool DownloadsUI::activated(wvw::Widget* w) {
    // The cast pointer serves only as a key; a widget that is not one of the menu's entries goes
    // to the base class.
    auto it = menuActions.find(static_cast<wvw::WMenuItem*>(w));
    if (it == menuActions.end()) return wvw::WLayout::activated(w);
    // Action and row are copied first, because doAction can lead to removeRow, which clears both
    // the map and menuRow.
    int action = it->second;
    Item* row = menuRow;
    rowMenu.dismiss();
    if (row) model->doAction(action, row);
    return true;
  }

}
