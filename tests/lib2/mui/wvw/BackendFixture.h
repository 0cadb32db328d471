#ifndef TESTS_LIB2_MUI_WVW_BACKENDFIXTURE_H
#define TESTS_LIB2_MUI_WVW_BACKENDFIXTURE_H

// The widget back-end installed in the dialog model's factory hooks, an
// element tree under a vertical root layout, and that tree shown in a
// toolkit window for pixel checks under Xvfb.

// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

// The model before Xlib too, whose Success and None macros break it.
#include "lib1/plat/TimerManager.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuCheck.h"
#include "lib2/mui/MuChoice.h"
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
#include "lib2/tx/TXWParent.h"
#include "lib2/wvw/WCanvas.h"
#include "tests/lib2/tx/ToolkitFixture.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace wvwbe {

  // Fills the twelve hooks with the back-end's create functions and
  // builds the singleton.
  void installBackend();

  // A root layout of the given size with the back-end installed, its
  // widgets attached to a host without X so that their events flow.
  struct Tree {
    explicit Tree(int width = 300, int height = 200);
    ~Tree();
    // Lays the root out again after children were added.
    void layout();

    plat::TimerManager timers;
    std::unique_ptr<mui::MuLayout> root;
    wvwtest::Host host;
  };

  // The tree in a window on the style's background, its root filling it.
  // Only inside txtest::inChild.
  struct Shown : Tree {
    explicit Shown(int width = 300, int height = 200);
    ~Shown();
    // Waits until the window shows what the widgets painted.
    void settle();
    // The pixel at (x, y) of the window as 0xRRGGBB.
    unsigned long at(int x, int y);
    // The pixel at (x, y) of an element.
    unsigned long at(mui::MuElement* e, int x, int y);
    void screenshot(const std::string& name);
    // The window takes the input focus, the element the keyboard focus,
    // and the user presses and releases the key.
    void tapOn(mui::MuElement* e, unsigned long keysym);

    wvw::WCanvas canvas;
    std::unique_ptr<tx::TXWParent> window;
  };

  // "<element name>:<event>" per event that reaches the observed element.
  struct Events : mui::MuObserver {
    void notify(mui::MuElement* e, int event) override {
      seen.push_back(std::string(e->getName() ? e->getName() : "") + ":" + std::to_string(event));
    }
    std::vector<std::string> seen;
  };

  inline unsigned long rgb(int r, int g, int b) {
    return (static_cast<unsigned long>(r) << 16) | (g << 8) | b;
  }

}

#endif
