#ifndef LIBS_CMISC_TX_SECURITYNOTIFICATION_H
#define LIBS_CMISC_TX_SECURITYNOTIFICATION_H

#include "lib1/plat/LinkedPtr.h"
#include "lib1/plat/Timer.h"
#include "lib2/qnutil/Font.h"
#include "lib2/tx/TXWParent.h"
#include "lib2/ui/AutoHider.h"
#include "lib2/wvw/Style.h"
#include "lib2/wvw/WImage.h"
#include "lib2/wvw/WInputHandler.h"
#include "lib2/wvw/WLabel.h"
#include "lib2/wvw/WLayout.h"

class TXWindow;

namespace cmisc {

  // The strip along the bottom of a session window saying whether the
  // connection is encrypted; shown from the main loop, it slides out after
  // its timeout or when clicked.
  class SecurityNotification : public ui::AutoHider::Widget,
                               public ui::AutoHider::Callback,
                               public wvw::WInputHandler,
                               public plat::Timer::Callback {
  public:
    explicit SecurityNotification(TXWindow* topLevel);
    ~SecurityNotification() override;

    void setText(const char* texture, const char* text, int timeoutMs);
    // Spans the top-level window's width again.
    void layout();

    void move(int x, int y) override;
    void size(int* width, int* height) override;
    void parentSize(int* width, int* height) override;
    void shownChanged(bool sliding, bool shown) override;
    bool buttonUp(int button, wvw::Widget* w) override;
    bool timerExpired(plat::Timer* timer) override;

    ui::AutoHider hider;
    wvw::WLayout root;
    wvw::Style style;
    plat::LinkedPtr<qnutil::Font> font;
    wvw::WImage background;
    wvw::WImage closeIcon;
    wvw::WLabel label;
    TXWindow* topLevel;
    tx::TXWParent host;
    plat::Timer timer;
    int timeout;
  };

}

#endif
