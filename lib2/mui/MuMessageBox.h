#ifndef LIB2_MUI_MUMESSAGEBOX_H
#define LIB2_MUI_MUMESSAGEBOX_H

#include "lib2/mui/MuElement.h"

#include <memory>

namespace mui {

  class MuButtonBar;
  class MuDialog;

  // A message with an icon and Ok, Ok/Cancel or Yes/No buttons. Flags: the
  // low four bits the buttons (0 Ok, 1 Ok and Cancel, 4 Yes and No), 0xF0
  // the icon, 0xF00 makes Cancel or No the default, 0x80 drops the icon.
  class MuMessageBox : public MuObserver {
  public:
    enum Buttons { OkOnly = 0, OkCancel = 1, YesNo = 4 };
    enum Icon { Error = 0x10, Question = 0x20, Warning = 0x30, Info = 0x40 };
    enum { NoIcon = 0x80, SecondDefault = 0xF00 };

    MuMessageBox(MuDialog* parentDialog, const char* message, int flags, const char* title = nullptr,
                 const char* detail = nullptr, bool applicationModal = true,
                 void* parentNative = nullptr);
    ~MuMessageBox() override;
    MuMessageBox(const MuMessageBox&) = delete;
    MuMessageBox& operator=(const MuMessageBox&) = delete;

    // An application-modal box answers when it is closed (true for Ok or
    // Yes); any other returns false at once.
    bool run();
    bool getResult() const { return result; }

    void activated(MuElement* element) override;
    void closed(MuDialog* dialog) override;

    MuDialog* getDialog() const { return dialog.get(); }
    MuButtonBar* getBar() const { return bar.get(); }
    static const char* iconName(int flags);

  private:
    std::unique_ptr<MuDialog> dialog;
    std::unique_ptr<MuButtonBar> bar;
    bool applicationModal;
    bool result = false;
  };

}

#endif
