/*
 * Declares the drop-down back-end, which owns its widget by value and gives the labelled base
 * access to it. The style bits are unpacked once into flags that later calls consult.
 */
#ifndef LIB2_MUI_WVW_MUCHOICEWVW_H
#define LIB2_MUI_WVW_MUCHOICEWVW_H

#include "lib2/mui/MuChoice.h"
#include "lib2/mui/wvw/MuLabelled.h"
#include "lib2/wvw/WLabelChoice.h"

namespace mui {

  // A labelled drop-down choice; style 1 makes its field editable, style 2
  // completes typed text from the item texts.
  class MuChoiceWvw : public MuLabelled<MuChoice>, public wvw::WInputHandler {
  public:
    MuChoiceWvw(MuContainer* parent, const char* name, const char* label, int style);
    ~MuChoiceWvw() override;

    static MuChoice* create(MuContainer* parent, const char* name, const char* label, int style);

    void setTooltip(const char* text) override;
    plat::DString dumpItems() override;
    void setSelected(int id) override;
    int getSelected() override;
    int itemCount() override;
    void setText(const char* text) override;
    plat::String getText() override;
    void setItem(int id, const char* text) override;
    void removeItem(int id) override;
    void clear() override;

    bool valueChanged(wvw::Widget* w) override;

    wvw::WChoice* getChoice() { return widget.getChoice(); }

  protected:
    // Hands the base class the widget that joins label and control.
    wvw::WLabelWidget* labelled() override { return &widget; }

  private:
    // Rebuilds the completions from the item texts.
    void reapplyCompletion() { getChoice()->setCompletion(completion); }

    // The peer and labelled() give out this member's address, so it must stay put for the
    // element's lifetime.
    wvw::WLabelChoice widget;
    // True while setSelected runs; valueChanged then reports nothing.
    bool guard = false;
    bool completion;
    // Kept for setTooltip, which leaves an editable field without a tooltip.
    bool editable;
  };

}

#endif
