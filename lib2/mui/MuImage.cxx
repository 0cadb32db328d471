/*
 * Creates image elements through an installed factory and builds the info frame, a row with an
 * icon beside a column of text. The parent container owns the frame and its contents, while
 * MuInfoFrame keeps plain pointers to them. Each show call updates the icon and text, rebuilds the
 * optional link and lays the parent out again.
 */
#include "lib2/mui/MuImage.h"

#include "lib1/plat/Exception.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuFrame.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuStatic.h"
#include "lib2/mui/Mui.h"
#include "lib2/rfb/PixelBuffer.h"

namespace mui {

  MuImageFactory muImageFactory = nullptr;

  MuImage::~MuImage() {}

  MuImage* MuImage::create(MuContainer* parent, const char* name, const char* imageName, MuSize size) {
    PLAT_ASSERT(muImageFactory);
    return MuContainer::adopt(parent, muImageFactory(parent, name, imageName, size));
  }

  plat::DString MuImage::dumpState() {
    MuSize size = getSize();
    plat::DString s = MuElement::dumpState();
    s.appendFormat("element Image\nvalue %s\nimSize %d,%d\n", escaped(imageName).get(), size.width,
                   size.height);
    return s;
  }

  MuInfoFrame::MuInfoFrame(MuContainer* parent_, const char* name) : parent(parent_) {
    frame = MuFrame::create(parent, name, nullptr, MuFrame::Bordered);
    frame->setBackground(Mui::paleBackground);
    frame->setMargin(Mui::scaled(20), Mui::scaled(20));
    split = MuLayout::create(frame, "split", MuLayout::Horizontal);
    split->spacing = Mui::scaled(20);
    iconLayout = MuLayout::create(split, "iconlayout", MuLayout::Vertical);
    iconLayout->spacing = 0;
    icon = MuImage::create(iconLayout, "icon", iconName(Success));
    iconLayout->setChildPolicy(icon, MuLayout::Start, 0);
    textLayout = MuLayout::create(split, "textLayout", MuLayout::Vertical);
    textLayout->spacing = 0;
    // The text column is the one given a stretch weight, so it takes the width the icon leaves,
    // and Start keeps it at the top.
    split->setChildPolicy(textLayout, MuLayout::Stretch | MuLayout::Start, 1);
    text = MuStatic::create(textLayout, "text", "");
    // Nothing appears until show is given a message.
    frame->setShown(false);
  }

  // The parent is used here, so it must outlive this object.
  MuInfoFrame::~MuInfoFrame() { parent->destroyChild(frame); }

  const char* MuInfoFrame::iconName(int kind) {
    switch (kind) {
    case Success: return "infoframe_success";
    case Warning: return "infoframe_warning";
    case Error: return "infoframe_error";
    case Locked: return "infoframe_locked";
    case Default: return "infoframe_default";
    case Preference: return "infoframe_preference";
    // Notify and any unknown kind share this icon.
    default: return "infoframe_notify";
    }
  }

  void MuInfoFrame::show(int kind, const char* message, const char* linkText) {
    frame->setBackground(Mui::paleBackground);
    text->setText(message, false, false);
    icon->setImage(iconName(kind), MuSize());
    // Spacer and link are created and destroyed together, so testing the link covers both.
    if (link) {
      textLayout->destroyChild(spacer);
      textLayout->destroyChild(link);
      spacer = nullptr;
      // Cleared so that getLink returns null when this call brings no new link.
      link = nullptr;
    }
    if (linkText) {
      spacer = MuStatic::create(textLayout, "spacer", nullptr);
      textLayout->setChildPolicy(spacer, MuLayout::Fixed, Mui::scaled(6));
      // This is a new button on each call, so the owner has to add its observer again after every
      // show with a link text.
      link = MuButton::create(textLayout, "link", linkText, MuButton::Hyperlink);
    }
    frame->setShown(message != nullptr);
    // Showing or hiding the frame changes the room left for its siblings, so the parent must place
    // them again.
    parent->updateLayout();
  }

  void MuInfoFrame::setShown(bool shown) {
    frame->setShown(shown);
    parent->updateLayout();
  }

}
