/*
 * Stands in for the new connection window, so that its model can be tested without a toolkit. The
 * model's calls are recorded in plain fields, and type and pick play the user by changing a field
 * and then notifying the model. StubFeature makes the model create this window.
 */
#ifndef TESTS_LIBS_CMISC_NEWCONNWINDOWSTUB_H
#define TESTS_LIBS_CMISC_NEWCONNWINDOWSTUB_H

#include "libs/cmisc/CModuleNewConnDlgBase.h"
#include "libs/vwr/CFeature.h"

#include <string>
#include <vector>

namespace cmisc {
  namespace test {

    typedef std::vector<std::string> Labels;

    // The window as the model sees it: rows as labels, a box, a selection.
    class StubWindow : public cmisc::CModuleNewConnDlgBase {
    public:
      using cmisc::CModuleNewConnDlgBase::CModuleNewConnDlgBase;
      void showPopup() override { popupShown = true; }
      void setServerText(const char* text) override { box = text ? text : ""; }
      std::string getServerText() override { return box; }
      int getEncryptionIndex() override { return encryption; }
      void setRows(const vwr::ServerListEntries& r) override {
        // The old selection is dropped with the old rows, whose numbers no longer apply.
        shown.clear();
        icons.clear();
        for (const vwr::ServerListEntryPtr& e : r) {
          shown.push_back(e->label.get());
          // A missing icon becomes an empty text, which keeps icons and shown in step.
          icons.push_back(e->iconName() ? e->iconName() : "");
        }
        selected = -1;
      }
      void selectRow(int row) override {
        // Checked against the model's rows; a header or a number out of range clears the
        // selection.
        bool usable = row >= 0 && static_cast<size_t>(row) < rows.size() && !rows[row]->isHeader();
        selected = usable ? row : -1;
      }
      int selectedRow() override { return selected; }
      void setConnecting(bool on) override { connecting = on; }

      // The user types text.
      void type(const std::string& text) {
        // Set before the call, so that the model reads the new text when it asks.
        box = text;
        serverTextChanged();
      }
      // The user moves the selection to a row.
      void pick(int row) {
        // Picking a header leaves -1 selected, and the model is still told.
        selectRow(row);
        rowChosen();
      }

      std::string box;
      Labels shown;
      Labels icons;
      int selected = -1;
      int encryption = 3;
      bool popupShown = false;
      bool connecting = false;
    };

    struct StubFeature : cmisc::CFeatureNewConnDlgBase {
      explicit StubFeature(vwr::CFeatureMgr* mgr) : cmisc::CFeatureNewConnDlgBase("NewConnDlg", mgr) {}
      cmisc::CModuleNewConnDlgBase* createDlgModule(vwr::CSession* s, cmisc::CModuleMru* mru) override {
        return new StubWindow(s, mru);
      }
    };

  }
}

#endif
