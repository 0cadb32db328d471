#ifndef LIBS_CMISC_DESKTOP_CMODULENEWCONNDLG_H
#define LIBS_CMISC_DESKTOP_CMODULENEWCONNDLG_H

#include "lib2/mui/MuDialog.h"
#include "lib2/mui/MuList.h"
#include "lib2/mui/MuSuperbox.h"
#include "libs/cmisc/CModuleNewConnDlgBase.h"

#include <cstdint>
#include <memory>

namespace mui {
  class MuButton;
  class MuChoice;
  class MuLayout;
  class MuSpinner;
  class MuStatic;
}

namespace cmisc {

  class CModuleAboutDlg;
  class CModuleOptionsDlg;

  // The new-connection window: the server box with its list of recent
  // hosts and search results, the encryption choice, About, Options and
  // Connect; while connecting a spinner, a status line and Stop.
  class CModuleNewConnDlg : public CModuleNewConnDlgBase,
                            public mui::MuObserver,
                            public mui::MuSuperbox::Callback,
                            public mui::ActionKeyCallback,
                            public mui::MuList::Callback {
  public:
    // options and about may be null: their buttons then do nothing.
    CModuleNewConnDlg(vwr::CSession* session, CModuleMru* mru, CModuleOptionsDlg* options,
                      CModuleAboutDlg* about);
    ~CModuleNewConnDlg() override;

    // Design units grown with TextSizeFactor, in pixels.
    static int textScaled(int v);

    // The window half of the session's view of it.
    bool isShown() override;
    void setShown(bool shown) override;
    void setConnecting(bool on) override;
    void setStatusText(const char* text) override;
    TXWindow* getWindow() override;

    void optionsChanged(vwr::CConnOptions* options) override;

    // Display hooks of the model.
    void showPopup() override;
    void setServerText(const char* text) override;
    std::string getServerText() override;
    int getEncryptionIndex() override;
    void setRows(const vwr::ServerListEntries& rows) override;
    void selectRow(int row) override;
    int selectedRow() override;

    void fillEncryptionChoice();

    void notify(mui::MuElement* element, int event) override;
    void activated(mui::MuElement* element) override;
    void changed(mui::MuElement* element) override;
    void closed(mui::MuDialog* dialog) override;
    bool keyPressed(mui::MuSuperbox* superbox, uint32_t keysym) override;
    bool handleAction(int which, mui::MuDialog* dialog) override;
    bool isRowSelectable(mui::MuList* list, int row) override;
    bool isHeadingRow(mui::MuList* list, int row) override;

    mui::MuDialog* getDialog() const { return dialog.get(); }
    mui::MuSuperbox* getServerBox() const { return server; }
    mui::MuList* getList() const { return list; }

  private:
    void moveSelection(int step);
    bool isHeader(int row) const;

    CModuleOptionsDlg* options;
    CModuleAboutDlg* about;
    std::unique_ptr<mui::MuDialog> dialog;
    std::unique_ptr<mui::MuDialogBanner> banner;
    mui::MuLayout* lyt1;
    mui::MuSuperbox* server;
    mui::MuChoice* enc;
    mui::MuLayout* btnLyt;
    mui::MuButton* aboutBtn;
    mui::MuButton* optionsBtn;
    mui::MuButton* connectBtn;
    mui::MuLayout* connLyt;
    mui::MuStatic* connStatic;
    mui::MuButton* stopBtn;
    mui::MuList* list;
    std::unique_ptr<mui::MuSpinner> spinner;
    // The rows last shown, for the list's callbacks.
    vwr::ServerListEntries shownRows;
  };

  // The recent hosts and the new-connection window of every session.
  class CFeatureNewConnDlg : public CFeatureNewConnDlgBase {
  public:
    // Either feature may be null; both are made before this one, so their
    // modules of a session exist when its window is made.
    CFeatureNewConnDlg(vwr::CFeatureMgr* mgr, vwr::CFeature* optionsFeature,
                       vwr::CFeature* aboutFeature);
    CModuleNewConnDlgBase* createDlgModule(vwr::CSession* session, CModuleMru* mru) override;

  private:
    vwr::CFeature* optionsFeature;
    vwr::CFeature* aboutFeature;
  };

}

#endif
