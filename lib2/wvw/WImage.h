#ifndef LIB2_WVW_WIMAGE_H
#define LIB2_WVW_WIMAGE_H

#include "lib1/plat/LinkedPtr.h"
#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/wvw/Widget.h"

#include <memory>

namespace qnutil { class NamedImagePixelBuffer; }

namespace wvw {

  // A named image, or a buffer its owner draws into, laid over what is
  // below it: centred (by default) or tiled.
  class WImage : public Widget {
  public:
    explicit WImage(const char* name = nullptr, const rfb::Point& size = rfb::Point());
    ~WImage() override;

    void paint(rfb::FullFramePixelBuffer* pb) override;
    rfb::Point getPreferredSize() override;
    bool canTakeFocus() override { return false; }

    // size 0 x 0: the image's own. False when the image is missing or empty;
    // a widget still 0 x 0 takes the image's size.
    bool setImage(const char* name, const rfb::Point& size = rfb::Point());
    // The owner's own buffer, made on first use and shown from then on.
    rfb::ManagedPixelBuffer* createBuffer(const rfb::PixelFormat& pf, const rfb::Point& size);
    // A buffer its owner keeps alive while it is shown; the named image and
    // an own buffer are let go.
    void setBuffer(rfb::PixelBuffer* pb);
    // What the widget shows; null for nothing.
    rfb::PixelBuffer* getShown() const { return shown; }
    // A new unnamed image with this one's pixels in grey; owned by the caller.
    WImage* makeGreyCopy();

    // Alignment factors in halves of the free space: 1, 1 centres.
    int alignX = 1, alignY = 1;
    bool tiled = false;

  private:
    rfb::PixelBuffer* shown = nullptr;
    plat::LinkedPtr<qnutil::NamedImagePixelBuffer> named;
    std::unique_ptr<rfb::ManagedPixelBuffer> own;
  };

}

#endif
