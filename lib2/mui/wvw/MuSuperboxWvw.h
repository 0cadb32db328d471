/*
 * Declares a superbox that is called from two sides: the framework uses it through MuLabelled, and
 * the widgets report to it through WInputHandler. The widgets are plain members, so they live
 * exactly as long as the object and their order of declaration matters on destruction.
 */
#ifndef LIB2_MUI_WVW_MUSUPERBOXWVW_H
#define LIB2_MUI_WVW_MUSUPERBOXWVW_H

#include "lib2/mui/MuSuperbox.h"
#include "lib2/mui/wvw/MuLabelled.h"
#include "lib2/wvw/WArrowButton.h"
#include "lib2/wvw/WLabelWidget.h"
#include "lib2/wvw/WText.h"

namespace mui {

  // A labelled entry with an arrow button beside it that opens the pop-up;
  // the window back-end builds it as part of its own superbox.
  class MuSuperboxWvw : public MuLabelled<MuSuperbox>, public wvw::WInputHandler {
  public:
    MuSuperboxWvw(MuContainer* parent, const char* name, const char* label, Callback* callback,
                  int popupHeight);
    ~MuSuperboxWvw() override;

    void setFocus() override;
    void setTooltip(const char* text) override;
    plat::String getText() override;
    void setText(const char* text) override;
    MuRect getTextRect() override;

    bool activated(wvw::Widget* w) override;
    bool valueChanged(wvw::Widget* w) override;
    bool resized(wvw::Widget* w) override;
    bool keyEvent(unsigned keysym, bool down, wvw::Widget* w) override;
    bool enabledChanged(wvw::Widget* w) override;

    // Both accessors hand out members: the pointers end with this object and must not be deleted.
    wvw::WText* getEntry() { return &entry; }
    wvw::WArrowButton* getArrow() { return &arrow; }

  protected:
    wvw::WLabelWidget* labelled() override { return &widget; }

  private:
    // Declared before controls and so destroyed after it, which is why the destructor detaches
    // controls first.
    wvw::WLabelWidget widget;
    wvw::WLayout controls{true};
    wvw::WText entry{255, nullptr, true};
    wvw::WArrowButton arrow{3};
    // Held by setText() while it writes the entry, and passed on by valueChanged().
    bool guard = false;
  };

}

#endif
