#ifndef LIB2_MUI_MUBUTTONBAR_H
#define LIB2_MUI_MUBUTTONBAR_H

#include "lib2/mui/MuContainer.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace mui {

  class MuButton;
  class MuFrame;
  class MuLayout;

  // The standard row of buttons: built in a dialog it is a footer frame
  // "buttons" holding a layout "layout"; elsewhere a layout "buttons".
  // Help stands first, custom buttons left of the spacer, the rest last.
  class MuButtonBar {
  public:
    enum Id {
      Ok = 1, Cancel = 2, Apply = 4, Yes = 8, No = 16, Back = 32, Next = 64, Finish = 128,
      Continue = 256, Help = 512, Save = 1024, Open = 2048, Custom = 4096
    };

    MuButtonBar(MuContainer* parent, int buttons, bool setSpecial = true);
    ~MuButtonBar();
    MuButtonBar(const MuButtonBar&) = delete;
    MuButtonBar& operator=(const MuButtonBar&) = delete;

    // Name and label are used for Custom only; other ids than the table's
    // give null.
    MuButton* addButton(int id, const char* name = nullptr, const char* label = nullptr);
    void setButtons(int mask);
    MuButton* findButton(int id, const char* name = nullptr);
    int buttonId(MuElement* element);
    // Registers the first existing button of the ids with the dialog.
    void setSpecialButton(int kind, std::initializer_list<int> ids);
    void setSpecialButtons();

    MuLayout* getLayout() const { return layout; }
    MuFrame* getFrame() const { return frame; }

  private:
    MuContainer* parent;
    MuFrame* frame = nullptr;
    MuLayout* layout;
    MuElement* anchor;
    MuElement* spacer;
    // In the order the buttons were made.
    std::vector<std::pair<MuElement*, int>> buttonIds;
  };

}

#endif
