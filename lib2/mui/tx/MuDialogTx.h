#ifndef LIB2_MUI_TX_MUDIALOGTX_H
#define LIB2_MUI_TX_MUDIALOGTX_H

// The model before Xlib, whose Success and None macros break it.
#include "lib1/plat/Timer.h"
#include "lib2/mui/MuDialog.h"
#include "lib2/tx/TXDialog.h"
#include "lib2/wvw/Style.h"
#include "lib2/wvw/WLayout.h"

#include <cstdint>
#include <memory>

namespace mui {

  // A one-pixel outline round the dialog's content, which fills it.
  class WDialogBorder : public wvw::WLayout {
  public:
    explicit WDialogBorder(wvw::Widget* child);
    ~WDialogBorder() override;
    void setSize(int w, int h) override;
    void paint(rfb::FullFramePixelBuffer* pb) override;

  private:
    wvw::Widget* child;
  };

  // A model dialog as a toolkit dialog window whose canvas holds the
  // widgets of its panels.
  class MuDialogTx : public MuDialog, public tx::TXDialog {
  public:
    // Behind muDialogFactory; the native parent, like nativeWindow, is a
    // TXWindow: a session's window as well as another dialog.
    static MuDialog* create(const char* name, const char* title, MuSize size, uint32_t flags,
                            MuDialog* parentDialog, void* parentNative);

    // owner: the window this one stays above and is centred over when there
    // is no parent dialog; null for none.
    MuDialogTx(const char* name, const char* title, MuSize size, uint32_t flags,
               MuDialog* parentDialog, TXWindow* owner);
    ~MuDialogTx() override;

    // The model's side.
    void setShown(bool shown) override;
    bool isShown() override;
    void setSize(MuSize size) override;
    void setPosition(MuPoint position) override;
    MuPoint getPosition() override;
    MuPoint getPositionInDialog() override;
    void setBackground(MuColour colour) override;
    void updateLayout() override;
    void addChild(MuElement* element) override;
    void removeChild(MuElement* element) override;
    void setMinSize(MuSize size) override;
    void* nativeWindow() override;
    void aboutToShow(void* ownerWindow) override;
    void setTitle(const char* title) override;
    MuSize screenSize() override;
    void focusChanged(MuElement* element) override;

    // The toolkit's side.
    void configureNotify() override;
    void takeFocus(Time time) override;
    bool timerExpired(plat::Timer* timer) override;
    void deleteWindow(TXWindow* window) override;
    bool buttonDown(int button, wvw::Widget* w) override;
    bool keyEvent(unsigned keysym, bool down, wvw::Widget* w) override;
    bool attached(wvw::Widget* w) override;
    bool resized(wvw::Widget* w) override;

    bool hidePending() const { return hideTimer.isRunning(); }
    // When a pending hide falls due, in monotonic ticks.
    int64_t hideDue() const { return hideTimer.due; }

  private:
    void canvasResized();
    void placeWindow();
    // The element whose widget is w, depth first, or null.
    MuElement* elementOf(MuElement* under, wvw::Widget* w);

    std::unique_ptr<WDialogBorder> border;
    wvw::Style style;
    plat::Timer hideTimer;
    wvw::Widget* focusWidget = nullptr;
    int64_t configureTime = -1;
    // Under flag 0x40 the X window waits for its first fitted size.
    bool sizeOnlyRecorded = false;
  };

}

#endif
