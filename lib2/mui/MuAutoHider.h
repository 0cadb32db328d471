#ifndef LIB2_MUI_MUAUTOHIDER_H
#define LIB2_MUI_MUAUTOHIDER_H

#include "lib2/mui/MuGeometry.h"
#include "lib2/ui/AutoHider.h"

namespace mui {

  class ActionKeyCallback;
  class ClickCallback;
  class MuDialog;
  class MuElement;
  class MuObserver;

  // A panel dialog that slides in and out of an edge of a parent window.
  // The back-end makes the dialog and the sliding engine and sets engine.
  class MuAutoHider : public ui::AutoHider::Callback {
  public:
    explicit MuAutoHider(ui::AutoHider::Callback* callback) : callback(callback) {}

    static MuAutoHider* create(const char* name, MuSize panelSize, int edge, int visiblePart,
                               ui::AutoHider::Callback* callback);

    void shownChanged(bool sliding, bool shown) override;
    virtual MuDialog* dialog() = 0;
    // The toolkit window to slide in.
    virtual void attachTo(void* parentWindow) = 0;
    virtual void setBackground(MuColour colour);
    virtual void addObserver(MuObserver* observer, bool add = true);
    virtual void updateLayout();
    virtual void setMargin(int) {}
    virtual void setSpecialButton(int, MuElement*) {}
    virtual void setKeyCallback(ActionKeyCallback*) {}
    virtual void setClickCallback(ClickCallback*) {}
    virtual void* nativeWindow() { return nullptr; }

    // A negative duration is the engine's default.
    void setShown(bool shown, int durationMs = -1) { engine->setShown(shown, durationMs); }
    void setLocked(bool locked) { engine->setLocked(locked); }
    bool isShown() const { return engine->isShown(); }
    void showFor(int ms) { engine->showFor(ms); }
    void updatePosition() { engine->updatePosition(); }
    void setSlideTime(int ms) { engine->setDefaultDuration(ms); }

  protected:
    ui::AutoHider* engine = nullptr;
    ui::AutoHider::Callback* callback;
  };

  typedef MuAutoHider* (*MuAutoHiderFactory)(const char* name, MuSize panelSize, int edge,
                                             int visiblePart, ui::AutoHider::Callback* callback);
  extern MuAutoHiderFactory muAutoHiderFactory;

}

#endif
