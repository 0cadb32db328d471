#ifndef LIB2_TX_TXWROOT_H
#define LIB2_TX_TXWROOT_H

#include "lib2/wvw/WRoot.h"

#include <map>
#include <memory>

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

  private:
    TXWRoot() = default;
    std::map<wvw::Widget*, std::unique_ptr<TXWPopup>> popups;
  };

}

#endif
