/*
 * Connects the dialog model to the widget back-end and builds element trees on it, with or without
 * a window. Tree fills the global hooks before it makes the root, then shows the root's widget in
 * a host. Shown builds on that: it moves the same widget into a canvas inside a toolkit window,
 * and takes it out again on destruction. After a change, settle() has to run before pixels are
 * read.
 */
#include "tests/lib2/mui/wvw/BackendFixture.h"

#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuFrame.h"
#include "lib2/mui/MuImage.h"
#include "lib2/mui/MuStatic.h"
#include "lib2/mui/wvw/MuButtonWvw.h"
#include "lib2/mui/wvw/MuCheckWvw.h"
#include "lib2/mui/wvw/MuChoiceWvw.h"
#include "lib2/mui/wvw/MuSliderWvw.h"
#include "lib2/mui/wvw/MuListWvw.h"
#include "lib2/mui/wvw/MuPagerWvw.h"
#include "lib2/mui/wvw/MuScrollWvw.h"
#include "lib2/mui/wvw/MuEditWvw.h"
#include "lib2/mui/wvw/MuCommonWvw.h"
#include "lib2/mui/wvw/MuFrameWvw.h"
#include "lib2/mui/wvw/MuImageWvw.h"
#include "lib2/mui/wvw/MuLayoutWvw.h"
#include "lib2/mui/wvw/MuStaticWvw.h"
#include "lib2/mui/wvw/MuiWvw.h"
#include "lib2/wvw/Widget.h"

namespace wvwbe {

  void installBackend() {
    mui::MuiWvw::get();
    mui::muButtonFactory = mui::MuButtonWvw::create;
    mui::muCheckFactory = mui::MuCheckWvw::create;
    mui::muChoiceFactory = mui::MuChoiceWvw::create;
    mui::muListFactory = mui::MuListWvw::create;
    mui::muPagerFactory = mui::MuPagerWvw::create;
    mui::muScrollFactory = mui::MuScrollWvw::create;
    mui::muSliderFactory = mui::MuSliderWvw::create;
    mui::muEditFactory = mui::MuEditWvw::create;
    mui::muFrameFactory = mui::MuFrameWvw::create;
    mui::muImageFactory = mui::MuImageWvw::create;
    mui::muLayoutFactory = mui::MuLayoutWvw::create;
    mui::muStaticFactory = mui::MuStaticWvw::create;
  }

  Tree::Tree(int width, int height) {
    installBackend();
    root.reset(mui::MuLayoutWvw::create(nullptr, "root", mui::MuLayout::Vertical));
    root->setSize(mui::MuSize(width, height));
    host.show(mui::MuCommonWvw::widgetOf(root.get()));
  }

  // Members are destroyed in reverse order, which would end the host before the root. The explicit
  // reset removes the elements while the host still exists.
  Tree::~Tree() { root.reset(); }

  void Tree::layout() { root->layoutChildren(); }

  Shown::Shown(int width, int height) : Tree(width, height) {
    wvw::Widget* top = mui::MuCommonWvw::widgetOf(root.get());
    // Tree's constructor has already put this widget in the host, so it has to leave there before
    // the canvas takes it.
    top->detach();
    canvas.addChild(top);
    window.reset(new tx::TXWParent(&canvas));
    window->setWMProperties("backend", nullptr);
    window->resize(width, height);
    window->setVisible(true);
    settle();
  }

  Shown::~Shown() {
    window->setVisible(false);
    // This runs before ~Tree, so the root's widget still exists and can leave the canvas before
    // the window and the root go.
    canvas.removeChild(mui::MuCommonWvw::widgetOf(root.get()));
    window.reset();
  }

  void Shown::settle() {
    // A negative answer is taken as no timer left to wait for; the pump afterwards handles what
    // the last one set off.
    txtest::runUntil([] { return plat::TimerManager::current()->msUntilNext() < 0; });
    txtest::pump();
  }

  unsigned long Shown::at(int x, int y) { return txtest::pixelAt(window->xWindow, x, y); }

  // Adds up positions on the way to the root: pixel (1, 1) of an element at (10, 20) in a parent
  // at (5, 40) is read at (16, 61).
  unsigned long Shown::at(mui::MuElement* e, int x, int y) {
    // The root sits at the window's top-left.
    for (; e->getParent(); e = e->getParent()) {
      mui::MuPoint p = e->getPosition();
      x += p.x;
      y += p.y;
    }
    return at(x, y);
  }

  void Shown::tapOn(mui::MuElement* e, unsigned long keysym) {
    txtest::User user;
    user.focus(window->xWindow);
    e->setFocus();
    user.keysym(keysym, true);
    user.keysym(keysym, false);
  }

  void Shown::screenshot(const std::string& name) { txtest::saveScreenshot(window->xWindow, name); }

}
