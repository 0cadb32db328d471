#ifndef LIB2_TX_TXWROOT_H
#define LIB2_TX_TXWROOT_H

#include "lib1/plat/Timer.h"
#include "lib2/wvw/WRoot.h"

#include <map>
#include <memory>
#include <set>

class TXWindow;

namespace tx {

  class TXWPopup;

  // The screen for widget trees: shows widgets as popups in windows of
  // their own, with the pointer and keyboard grabbed when asked.
  class TXWRoot : public wvw::WRoot, private plat::Timer::Callback {
  public:
    static TXWRoot* instance();
    ~TXWRoot() override;

    rfb::Rect getScreenRect() override;
    void showPopup(wvw::Widget* widget, bool show, bool grab, const rfb::Point& position) override;

    TXWPopup* popupOf(wvw::Widget* widget);
    // Closes the widget's popup and hides the widget, as its owner would.
    void closePopup(wvw::Widget* widget);
    // A press in window, of this program, that is none of the popups that
    // asked for the grab: it reached window because the grab could not be
    // had (another client held the pointer) or came after the press. Closes
    // those popups as their grab would have; whether the press was theirs.
    bool pressOutside(TXWindow* window);

  private:
    TXWRoot() = default;
    bool timerExpired(plat::Timer*) override;

    enum { keyboardRetryMs = 100 };
    plat::Timer keyboardRetry{this};
    std::map<wvw::Widget*, std::unique_ptr<TXWPopup>> popups;
    std::set<wvw::Widget*> wantGrab;
  };

}

#endif
