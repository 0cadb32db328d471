#ifndef TESTS_LIB2_MUI_FAKEBACKEND_H
#define TESTS_LIB2_MUI_FAKEBACKEND_H

// A back-end without a toolkit for the dialog model: every peer keeps its
// state in plain fields and answers preferred sizes from what the test set.
// The fixture installs it in all fifteen factory hooks.

#include "lib1/plat/TimerManager.h"
#include "lib2/mui/MuAutoHider.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuCheck.h"
#include "lib2/mui/MuChoice.h"
#include "lib2/mui/MuDialog.h"
#include "lib2/mui/MuEdit.h"
#include "lib2/mui/MuFrame.h"
#include "lib2/mui/MuImage.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuList.h"
#include "lib2/mui/MuPager.h"
#include "lib2/mui/MuScroll.h"
#include "lib2/mui/MuSlider.h"
#include "lib2/mui/MuStatic.h"
#include "lib2/mui/MuSuperbox.h"
#include "lib2/mui/Mui.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fake {

  class Peer : public mui::MuCommon {
  public:
    explicit Peer(bool shown_ = true) : shown(shown_) {}
    void setShown(bool s) override { shown = s; }
    bool isShown() override { return shown; }
    void setEnabled(bool e) override { enabled = e; }
    void setFocus() override { focused = true; }
    bool hasFocus() override { return focused; }
    void setTooltip(const char* t) override { tooltip = t ? t : ""; }
    void setSize(mui::MuSize s) override { size = s; }
    mui::MuSize getSize() override { return size; }
    int preferredWidth(int h) override { return widthFor ? widthFor(h) : prefWidth; }
    int preferredHeight(int w) override { return heightFor ? heightFor(w) : prefHeight; }
    void setPosition(mui::MuPoint p) override { position = p; }
    mui::MuPoint getPosition() override { return position; }

    bool shown, enabled = true, focused = false;
    std::string tooltip;
    mui::MuSize size;
    mui::MuPoint position;
    int prefWidth = 0, prefHeight = 0;
    std::function<int(int)> widthFor, heightFor;
  };

  // The peer of any element made by the fake back-end.
  Peer* peer(mui::MuElement* element);

  class Check : public mui::MuCheck {
  public:
    using MuCheck::MuCheck;
    // One state at a time, as the widget's box has.
    void setChecked(bool c) override { checked = c, indeterminate = false; }
    bool isChecked() override { return checked; }
    void setIndeterminate(bool i) override {
      if (i) checked = false;
      indeterminate = i;
    }
    bool isIndeterminate() override { return indeterminate; }
    // What the widget does when the user clicks it.
    void click() {
      checked = getType() == Radio ? true : !checked;
      indeterminate = false;
      notify(this, Changed);
    }
    bool checked = false, indeterminate = false;
  };

  class Edit : public mui::MuEdit {
  public:
    using MuEdit::MuEdit;
    void setText(const char* t) override { text = t ? t : ""; }
    plat::String getText() override { return plat::String(text.c_str()); }
    void setSelection(int, int) override {}
    void getSelection(int* s, int* l) override { *s = 0, *l = 0; }
    void setFilter(Filter* f) override { filter = f; }
    void setBackground(mui::MuColour c) override { background = c; }
    std::string text;
    Filter* filter = nullptr;
    mui::MuColour background;
  };

  class Image : public mui::MuImage {
  public:
    using MuImage::MuImage;
    bool setImage(const char* name, mui::MuSize) override {
      imageName = plat::String(name);
      shownImages.push_back(name ? name : "");
      return name != nullptr;
    }
    void setPixelBuffer(rfb::PixelBuffer*, bool) override {}
    mui::MuSize getImageSize() override { return mui::MuSize(); }
    std::vector<std::string> shownImages;
  };

  class List : public mui::MuList {
  public:
    using MuList::MuList;
    void setSelected(int r) override { selected = r; }
    int getSelected() override { return selected; }
    void setCell(int row, int column, const char* text) override { storeCell(row, column, text); }
    int contentWidth() override { return 0; }
    int selected = -1;
  };

  class Superbox : public mui::MuSuperbox {
  public:
    using MuSuperbox::MuSuperbox;
    plat::String getText() override { return plat::String(text.c_str()); }
    void setText(const char* t) override { text = t ? t : ""; }
    mui::MuRect getTextRect() override { return textRect; }
    std::string text;
    mui::MuRect textRect;
  };

  class Dialog : public mui::MuDialog {
  public:
    Dialog(const char* name, const char* title, mui::MuSize size, uint32_t flags,
           mui::MuDialog* parentDialog, void* parentNative);
    ~Dialog() override { destroyChildren(); }
    void setTitle(const char* t) override { title = t ? t : ""; }
    mui::MuSize screenSize() override { return mui::MuSize(1024, 768); }
    mui::MuPoint getPositionInDialog() override { return mui::MuPoint(); }
    void setShown(bool shown) override;
    void setMinSize(mui::MuSize s) override { minSize = s; }
    void setBackground(mui::MuColour c) override { background = c; }
    std::string title;
    mui::MuSize minSize;
    mui::MuColour background;
    // Runs while an application-modal dialog is shown, as its nested loop.
    static std::function<void(Dialog*)> modalLoop;
  };

  // Installs the fake back-end and a framework singleton for its lifetime,
  // for fixtures whose thread already has a dispatcher.
  class Backend {
  public:
    Backend();
    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    mui::Mui mui;
  };

  // The fake back-end, and a timer manager for the thread; the hooks are
  // cleared again afterwards.
  class Test : public ::testing::Test {
  protected:
    Backend backend;
    mui::Mui& mui = backend.mui;
    plat::TimerManager timers;
  };

  // A dialog of 400 x 300 with a vertical layout "panel" as its body.
  struct Tree {
    Tree(const char* name = "dlg", uint32_t flags = 0);
    std::unique_ptr<Dialog> dialog;
    mui::MuLayout* panel;
  };

  // An observer recording "<element name>:<event>" per event.
  struct Recorder : mui::MuObserver {
    explicit Recorder(std::string tag_ = "") : tag(std::move(tag_)) {}
    void notify(mui::MuElement* e, int event) override {
      trace->push_back(tag + (e->getName() ? e->getName() : "") + ":" + std::to_string(event));
    }
    std::string tag;
    std::vector<std::string> own;
    std::vector<std::string>* trace = &own;
  };

}

#endif
