#ifndef LIB2_MUI_WVW_MUCOMMONWVW_H
#define LIB2_MUI_WVW_MUCOMMONWVW_H

#include "lib1/plat/Exception.h"
#include "lib1/plat/String.h"
#include "lib2/mui/MuElement.h"

namespace wvw { class Widget; }

namespace mui {

  // An element's peer over the one widget that stands for it; the widget
  // belongs to the back-end element.
  class MuCommonWvw : public MuCommon {
  public:
    explicit MuCommonWvw(wvw::Widget* widget) : widget(widget) {}

    void setShown(bool shown) override;
    bool isShown() override;
    void setEnabled(bool enabled) override;
    void setFocus() override;
    bool hasFocus() override;
    void setTooltip(const char* text) override;
    void setSize(MuSize size) override;
    MuSize getSize() override;
    int preferredWidth(int height) override;
    int preferredHeight(int width) override;
    void setPosition(MuPoint position) override;
    MuPoint getPosition() override;

    // The widget behind an element's peer.
    static wvw::Widget* widgetOf(MuElement* element);

    wvw::Widget* getWidget() const { return widget; }
    // The position is taken in this ancestor widget rather than in the
    // widget's own layout: for a widget its parent element's widget holds
    // through layouts of its own, as tabs hold a page in a sheet below
    // their row.
    void measureFrom(wvw::Widget* ancestor) { origin = ancestor; }

  private:
    wvw::Widget* widget;
    wvw::Widget* origin = nullptr;
  };

  // Set for the length of one back-end call that changes a widget's value
  // on the model's behalf, so that only the user's changes become events.
  class MuGuard {
  public:
    explicit MuGuard(bool& flag) : flag(flag), before(flag) { flag = true; }
    ~MuGuard() { flag = before; }
    MuGuard(const MuGuard&) = delete;
    MuGuard& operator=(const MuGuard&) = delete;

  private:
    bool& flag;
    bool before;
  };

  // What a value control does with its widget's value-changed event: the
  // element hears Changed when source is its control and the change is the
  // user's. Whether source was the control.
  bool reportUserChange(MuElement* element, wvw::Widget* source, wvw::Widget* control, bool guarded);

  // A copy of a label text without its '&' mnemonic markers ("&&" shows one).
  plat::String withoutMnemonics(const char* text);

}

// An internal check with a message for the wrong use of an element.
#define MU_ASSERT_MSG(expr, message) \
  do { \
    if (!(expr)) { \
      ::plat::AssertionFail fail_(#expr, __FILE__, __LINE__); \
      fail_.addDetail("%s", message); \
      ::plat::fatalError(fail_); \
    } \
  } while (0)

namespace mui {

}

#endif
