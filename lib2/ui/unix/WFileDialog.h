#ifndef LIB2_UI_UNIX_WFILEDIALOG_H
#define LIB2_UI_UNIX_WFILEDIALOG_H

#include "lib1/plat/String.h"
#include "lib2/tx/TXDialog.h"
#include "lib2/tx/TXMsgBox.h"
#include "lib2/ui/TreeBrowser.h"
#include "lib2/ui/WFileList.h"
#include "lib2/wvw/WLabel.h"
#include "lib2/wvw/WLabelButton.h"
#include "lib2/wvw/WLabelCheckBox.h"
#include "lib2/wvw/WScrollView.h"
#include "lib2/wvw/WTextAutocomplete.h"

#include <string>
#include <vector>

namespace ui {

  // The program's own file chooser: one directory of a browser in a file
  // list, a path field that completes from it, a message line, a
  // show-hidden box, Ok and Cancel. What it chooses follows from the
  // browser's flags, multi-selection and the subclass. Ends with true for
  // Ok; every showing re-reads the directory.
  class WFileDialog : public tx::TXDialog,
                      public WFileList::Callback,
                      public tx::TXDialog::Callback {
  public:
    WFileDialog(tx::TXDialog* parent, const char* title);
    ~WFileDialog() override;

    void itemActivated(WFileList* list, WFileList::Item* item) override;
    void selectionChanged(WFileList* list, WFileList::Item* item) override;
    bool keyEvent(unsigned keysym, bool down, wvw::Widget* w) override;
    bool valueChanged(wvw::Widget* w) override;
    bool resized(wvw::Widget* w) override;
    bool activated(wvw::Widget* w) override;
    bool attached(wvw::Widget* w) override;
    bool detached(wvw::Widget* w) override;
    virtual void accepted() {}
    virtual void cancelled() {}
    void dialogDone(tx::TXDialog* dialog, bool result) override;

    // Not owned; must outlive the dialog.
    void setBrowser(TreeBrowser* browser);
    void setMultiSelect(bool on) { list.multiSelect = on; }
    // The message line: this text, then why the directory cannot be
    // listed when it cannot.
    void setMessage(const char* text);
    const char* getPathText() const { return pathField.getText(); }
    // The path field's canonical form; null when it is empty.
    plat::String getPath() const;
    // The browser's directory ending with "/".
    plat::String getDirectory() const;
    // The selected entries other than ".." in the directory, else the
    // path field's text.
    void getSelectedPaths(std::vector<plat::String>* paths) const;
    void updateOkButton();
    void reload();
    void fitList();
    virtual void layoutWidgets();

    WFileList* getList() { return &list; }
    wvw::WTextAutocomplete* getPathField() { return &pathField; }
    wvw::WLabelCheckBox* getShowHiddenBox() { return &showHidden; }
    wvw::WLabelButton* getOkButton() { return &ok; }
    wvw::WLabelButton* getCancelButton() { return &cancel; }
    wvw::WScrollView* getScrollView() { return &scrollView; }
    wvw::WLabel* getMessageLabel() { return &messageLabel; }
    tx::TXMsgBox* getErrorBox() { return &errorBox; }

  protected:
    wvw::WScrollView scrollView;
    WFileList list;
    wvw::WLabel messageLabel;
    wvw::WLabel pathLabel;
    wvw::WTextAutocomplete pathField;
    wvw::WLabelCheckBox showHidden;
    wvw::WLabelButton ok;
    wvw::WLabelButton cancel;
    bool listShown = false;
    bool followSelection = true;
    TreeBrowser* browser = nullptr;
    tx::TXMsgBox errorBox;

  private:
    void showMessage();

    std::string givenMessage;
    std::string listingProblem;
  };

  // The path normalised, with its longest leading part that exists
  // resolved; null for an empty text, the text itself when nothing
  // resolves.
  plat::String canonicalPath(const char* text);

}

#endif
