/*
 * Declares a container that puts one widget inside a stretched image and caches the rendered
 * result, so that repaints without a change of size, image or borders reuse the same pixels.
 */
#ifndef LIB2_WVW_WIMAGEBORDER_H
#define LIB2_WVW_WIMAGEBORDER_H

#include "lib1/plat/LinkedPtr.h"
#include "lib2/qnutil/BorderScaledImage.h"
#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/wvw/WLayout.h"

namespace qnutil { class NamedImagePixelBuffer; }

namespace wvw {

  // A container whose background is an image stretched with fixed borders
  // around one content widget.
  class WImageBorder : public WLayout {
  public:
    WImageBorder();
    ~WImageBorder() override;

    bool resized(Widget* w) override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    rfb::Point getPreferredSize() override;
    bool canTakeFocus() override { return false; }

    void setImage(const char* name);
    void setBorders(int top, int right, int bottom, int left);
    void setContent(Widget* widget);
    void placeContent();

  private:
    void renderBorder();

    // Holds on to the image, since border is given a bare pointer to it.
    plat::LinkedPtr<qnutil::NamedImagePixelBuffer> named;
    qnutil::BorderScaledImage border;
    rfb::ManagedPixelBuffer cache;
    // Set by renderBorder alone; whatever alters the rendered pixels must clear it.
    bool cacheValid = false;
    Widget* content = nullptr;  // not owned
  };

}

#endif
