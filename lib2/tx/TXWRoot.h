#ifndef LIB2_TX_TXWROOT_H
#define LIB2_TX_TXWROOT_H

#include "lib2/wvw/WRoot.h"

#include <map>
#include <memory>
#include <set>

class TXWindow;

namespace tx {

  class TXWPopup;

  // The screen for widget trees: shows widgets as popups in windows of
  // their own, with the pointer and keyboard grabbed when asked.
  class TXWRoot : public wvw::WRoot {
  public:
    static TXWRoot* instance();
    ~TXWRoot() override;

    rfb::Rect getScreenRect() override;
    void showPopup(wvw::Widget* widget, bool show, bool grab, const rfb::Point& position) override;

    TXWPopup* popupOf(wvw::Widget* widget);
    // Closes the widget's popup and hides the widget, as its owner would.
    void closePopup(wvw::Widget* widget);
    // A press in window, of this program, while popups that asked for the
    // grab could not get it (another client held the pointer): closes them
    // as their grab would have; whether the press was theirs.
    bool pressOutsideUngrabbed(TXWindow* window);

  private:
    TXWRoot() = default;
    std::map<wvw::Widget*, std::unique_ptr<TXWPopup>> popups;
    std::set<wvw::Widget*> wantGrab;
  };

}

#endif
