#ifndef LIB2_UI_ABOUTDIALOG_H
#define LIB2_UI_ABOUTDIALOG_H

#include "lib1/plat/MarkUp.h"
#include "lib1/plat/String.h"
#include "lib2/rfb/Rect.h"
#include "lib2/tx/TXDialog.h"
#include "lib2/wvw/WImage.h"
#include "lib2/wvw/WLabelButton.h"
#include "lib2/wvw/WLabelMarkedUp.h"

#include <memory>

namespace ui {

  // The product information: an optional picture beside the product texts,
  // whose links open the web site or the acknowledgements, and one OK
  // button. Ends with true from the button, false from the window manager.
  class AboutDialog : public tx::TXDialog, public plat::MarkUp::LinkCallback {
  public:
    // Where everything goes for a picture (null: none) and a text of the
    // given sizes; size is the whole dialog's.
    struct Layout {
      rfb::Rect picture, text, button;
      rfb::Point size;
    };
    static Layout layoutFor(const rfb::Point* picture, const rfb::Point& text);

    // The text shown: with links when a browser can be started, else plain;
    // carets of texts that are not mark-up are doubled so that they show.
    static plat::String textFor(bool withLinks);

    // title null: "<product> - About" in the user's language.
    AboutDialog(const char* title, tx::TXDialog* parent, const char* imageName,
                const rfb::Point& imageSize);
    ~AboutDialog() override;

    bool attached(wvw::Widget* w) override;
    bool activated(wvw::Widget* w) override;
    void linkClicked(int link) override;

    wvw::WLabelMarkedUp* getText() { return &text; }
    wvw::WLabelButton* getButton() { return &button; }
    wvw::WImage* getPicture() { return picture.get(); }

  private:
    void layout();

    std::unique_ptr<wvw::WImage> picture;
    wvw::WLabelMarkedUp text;
    wvw::WLabelButton button;
  };

}

#endif
