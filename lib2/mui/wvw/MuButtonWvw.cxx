/*
 * Puts a model button on a toolkit widget picked once, from type and flags, when the button is
 * built; later calls rely on that choice to know which widget class they face. Text, font and
 * image requests from the model are turned into changes to the widget, its labels or the shared
 * style, and a press comes back through activated as the element's notification. Images and
 * per-state labels are owned here while the button widget merely points at them, so they are
 * replaced or freed after the widget has let go.
 */
#include "lib2/mui/wvw/MuButtonWvw.h"

#include "lib1/plat/Exception.h"
#include "lib2/mui/wvw/MuCommonWvw.h"
#include "lib2/mui/wvw/MuiWvw.h"
#include "lib2/wvw/WButton.h"
#include "lib2/wvw/WDynamicButton.h"
#include "lib2/wvw/WImage.h"
#include "lib2/wvw/WImageBorder.h"
#include "lib2/wvw/WImageButton.h"
#include "lib2/wvw/WLabel.h"
#include "lib2/wvw/WLabelButton.h"

#include <string>

#include <algorithm>

namespace {

  const wvw::Colour linkBlue(56, 56, 200), linkRed(200, 0, 0);

  // Underlined coloured text, red while the pointer is over it or it has
  // the focus.
  class WHyperlinkButton : public wvw::WButton {
  public:
    // The style is a private copy, so turning this link's text red leaves other widgets that use
    // the common style alone.
    explicit WHyperlinkButton(bool focusable)
      : wvw::WButton(focusable), label("", 0), ownStyle(mui::MuiWvw::instance()->widgetStyle()) {
      setContent(&label);
      ownStyle.text = linkBlue;
      label.setMargin(0);
      label.setUnderline(true);
      label.setTransparent(true);
      label.setStyle(&ownStyle);
      setChildRect(&label, getRect());
    }
    // The label is a member and is destroyed before the base class, so the base must drop its
    // pointer to it first.
    ~WHyperlinkButton() override { setContent(nullptr); }

    bool pointerMove(const rfb::Point& pos, wvw::Widget* w) override {
      // The hovered test limits the repaint to the first move over the link instead of one per
      // motion event.
      if (w == this && !hovered) setHovered(true);
      return wvw::WButton::pointerMove(pos, w);
    }
    bool pointerLeave(wvw::Widget* w) override {
      if (w == this && hovered) setHovered(false);
      return wvw::WButton::pointerLeave(w);
    }
    bool focusChanged(bool backwards, wvw::Widget* w) override {
      // Focus and pointer share one flag, so the latest of the two events decides the colour.
      if (w == this && hovered != hasFocus()) setHovered(hasFocus());
      return wvw::WButton::focusChanged(backwards, w);
    }
    bool resized(wvw::Widget* w) override {
      // The label always covers the whole button, so it has to follow each new size.
      if (w == this) setChildRect(&label, getRect());
      return wvw::WButton::resized(w);
    }
    void paint(rfb::FullFramePixelBuffer* pb) override { wvw::WButton::paint(pb); }
    rfb::Point getPreferredSize() override { return label.getPreferredSize(); }

    wvw::WLabel* getLabel() { return &label; }

  private:
    void setHovered(bool h) {
      hovered = h;
      // The label was given the address of ownStyle, so changing the colour in place and
      // repainting is enough.
      ownStyle.text = h ? linkRed : linkBlue;
      invalidate();
    }

    wvw::WLabel label;
    wvw::Style ownStyle;
    bool hovered = false;
  };

}

namespace mui {

  // makeWidget runs while the later members are not yet constructed, so it may use nothing but its
  // arguments. For an image button the label argument names the image and is never shown as text.
  MuButtonWvw::MuButtonWvw(MuContainer* parent, const char* name, const char* label, int type_,
                           int flags, MuSize imageSize)
    : MuButton(parent, name, label, type_, flags), widget(makeWidget(type_, flags)),
      style(MuiWvw::instance()->widgetStyle()) {
    if (type == Image) {
      setImage(label, imageSize);
      // State labels made by setImage already point at this style, so the font and the white text
      // of flag 128 can be filled in afterwards.
      style.font = MuiWvw::instance()->boldFont();
      if (flags & 128) style.text = wvw::Colour(255, 255, 255);
    } else {
      setText(label);
    }
    widget->setInputHandler(this);
    widget->setStyle(&style);
    setPeer(new MuCommonWvw(widget.get()));
  }

  // The button lets go of its state widgets before they go.
  MuButtonWvw::~MuButtonWvw() {
    widget.reset();
    held.clear();
  }

  MuButton* MuButtonWvw::create(MuContainer* parent, const char* name, const char* label, int type,
                                int flags, MuSize imageSize) {
    return new MuButtonWvw(parent, name, label, type, flags, imageSize);
  }

  // Flag 2 takes the button out of focus handling. Flags 4 and 8 each turn an image button into
  // one with a widget per state; without them it has a single image, and setText and
  // setImageBorders fail their check.
  std::unique_ptr<wvw::WButton> MuButtonWvw::makeWidget(int type_, int flags) {
    bool focusable = !(flags & 2);
    if (type_ == Image && (flags & (4 | 8)))
      return std::unique_ptr<wvw::WButton>(new wvw::WDynamicButton(focusable));
    if (type_ == Image) return std::unique_ptr<wvw::WButton>(new wvw::WImageButton(true, focusable));
    if (type_ == Hyperlink) return std::unique_ptr<wvw::WButton>(new WHyperlinkButton(focusable));
    return std::unique_ptr<wvw::WButton>(new wvw::WLabelButton(nullptr, focusable));
  }

  // The static casts hold because makeWidget chose the widget by the same type. An image button
  // has no such label, so callers test for Image first.
  wvw::WLabel* MuButtonWvw::buttonLabel() {
    if (type == Hyperlink) return static_cast<WHyperlinkButton*>(widget.get())->getLabel();
    return static_cast<wvw::WLabelButton*>(widget.get())->getLabel();
  }

  wvw::WDynamicButton* MuButtonWvw::dynamicButton() {
    wvw::WDynamicButton* db = dynamic_cast<wvw::WDynamicButton*>(widget.get());
    MU_ASSERT_MSG(db, "Not a dynamic button");
    return db;
  }

  void MuButtonWvw::setText(const char* text) {
    // The model gets the text with its '&' markers; the widgets get the stripped copy.
    MuButton::setText(text);
    plat::String shown = withoutMnemonics(text);
    if (type != Image) {
      buttonLabel()->setText(shown.get());
      return;
    }
    // Called for its check alone: a single-image button has no text to set and stops here with a
    // fatal error.
    dynamicButton();
    for (wvw::WLabel* l : stateLabels)
      if (l) l->setText(shown.get());
  }

  void MuButtonWvw::setFontSize(int points) {
    MuButton::setFontSize(points);
    MuiWvw* m = MuiWvw::instance();
    // Image buttons take the bold face and the others the regular one, as a change to the style
    // the widget was given by address.
    style.font = type == Image ? m->boldFont(points) : m->regularFont(points);
  }

  // Builds fresh image widgets and hands them to the button. The size counts for a single image;
  // state images are loaded without it.
  void MuButtonWvw::setImage(const char* imageName, MuSize size) {
    MU_ASSERT_MSG(type == Image, "Not an image button");
    // The new widgets are in place before the old ones go.
    std::vector<std::shared_ptr<wvw::Widget>> made;
    if (wvw::WImageButton* ib = dynamic_cast<wvw::WImageButton*>(widget.get())) {
      std::shared_ptr<wvw::WImage> image(new wvw::WImage);
      image->setImage(imageName, rfb::Point(size.width, size.height));
      ib->setImages(image.get(), nullptr);
      made.push_back(image);
    } else {
      wvw::WDynamicButton* db = dynamicButton();
      static const char* const suffixes[] = {"", "_hover", "_pressed"};
      for (int state = 0; state < 3; state++) {
        // Cleared first, so a state without an image leaves null here, which setText and
        // setImageBorders skip, and not a pointer to a label about to be freed.
        stateLabels[state] = nullptr;
        // Bits 16, 32 and 64 ask for the normal, hover and pressed image. With flags 52 (4 + 16 +
        // 32) and the image "ok", states 0 and 1 load "ok" and "ok_hover", and state 2 stays
        // empty.
        if (!(buttonFlags & (16 << state))) continue;
        std::shared_ptr<wvw::WImageBorder> border(new wvw::WImageBorder);
        border->setImage((std::string(imageName ? imageName : "") + suffixes[state]).c_str());
        std::shared_ptr<wvw::WLabel> text(new wvw::WLabel(nullptr, 1));
        text->setStyle(&style);
        text->setTransparent(true);
        border->setContent(text.get());
        db->setStateWidget(state, border.get());
        stateLabels[state] = text.get();
        made.push_back(border);
        made.push_back(text);
      }
    }
    // After the swap the previous widgets sit in made and are released on return, when the button
    // already points at the new ones.
    held.swap(made);
  }

  void MuButtonWvw::setImageBorders(MuRect b) {
    MU_ASSERT_MSG(type == Image, "Not an image button");
    dynamicButton();
    // Each state label was made the content of its image border in setImage, which is why its
    // parent layout can be cast to one.
    for (int state = 0; state < 3; state++)
      if (stateLabels[state])
        static_cast<wvw::WImageBorder*>(stateLabels[state]->getParentLayout())
          ->setBorders(b.top, b.right, b.bottom, b.left);
  }

  // Text is measured on a scratch label so that the visible one keeps its size. For a text button
  // the padding comes off the height and is added to the width: with a pad of 20, a height of 30,
  // text 90 wide, a widget wanting 60 and a minimum of 75, the text is measured at height 10 and
  // the result is 20 + 90 = 110.
  int MuButtonWvw::preferredWidth(int height) {
    if (type == Image) return widget->getPreferredWidth();
    wvw::WLabel measure(buttonLabel()->getText(), 0);
    measure.setMargin(0);
    if (type == Hyperlink) {
      measure.setSize(0, height);
      return measure.getPreferredWidth();
    }
    int pad = Mui::scaled(20);
    measure.setStyle(buttonLabel()->getStyle());
    // Keeps the measuring height positive when the button is no taller than its padding.
    measure.setSize(0, std::max(1, height - pad));
    int w = measure.getPreferredWidth();
    return std::max(pad + std::max(w, widget->getPreferredWidth()), Mui::metrics().buttonWidth);
  }

  int MuButtonWvw::preferredHeight(int width) {
    if (type == Image) return widget->getPreferredHeight(width);
    wvw::WLabel measure(buttonLabel()->getText(), 0);
    measure.setMargin(0);
    if (type == Hyperlink) {
      measure.setSize(width, 0);
      return measure.getPreferredHeight(width);
    }
    measure.setStyle(buttonLabel()->getStyle());
    measure.setSize(width, 0);
    // No padding is added here: the taller of widget and text wins, but never less than the
    // standard button height.
    int h = std::max(widget->getPreferredHeight(width), measure.getPreferredHeight(width));
    return std::max(h, Mui::metrics().buttonHeight);
  }

  bool MuButtonWvw::activated(wvw::Widget* w) {
    if (w == widget.get()) notify(this, Activated);
    return true;
  }

}
