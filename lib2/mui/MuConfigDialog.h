#ifndef LIB2_MUI_MUCONFIGDIALOG_H
#define LIB2_MUI_MUCONFIGDIALOG_H

#include "lib1/plat/String.h"
#include "lib2/mui/MuConfigSync.h"
#include "lib2/mui/MuElement.h"

#include <map>
#include <memory>
#include <vector>

namespace plat {
  class ConfigParameter;
  class Configuration;
}

namespace mui {

  class MuButtonBar;
  class MuCheck;
  class MuConfigDialog;
  class MuContainer;
  class MuDialog;
  class MuInfoFrame;
  class MuLayout;
  class MuList;
  class MuPager;

  // One page of a settings dialog, or a part of one (nested): its controls,
  // bound to parameters of the dialog's working configuration.
  class MuConfigSection : public MuObserver {
  public:
    // The creator hands the section to the dialog's addSection.
    MuConfigSection(MuConfigDialog* dialog, MuConfigSection* parent, const char* name,
                    const char* title, int order);
    ~MuConfigSection() override;
    MuConfigSection(const MuConfigSection&) = delete;
    MuConfigSection& operator=(const MuConfigSection&) = delete;

    void changed(MuElement* element) override;

    virtual bool isLocked();
    virtual void refresh();
    virtual void store();
    virtual bool validate() { return true; }

    // A check box bound to a boolean parameter of the working
    // configuration, its description as tooltip; throws for a missing one.
    MuCheck* addCheck(const char* parameterName, const char* label,
                      const char* enablingParameterName = nullptr);

    MuConfigDialog* getDialog() const { return dialog; }
    MuConfigSection* getParent() const { return parent; }
    MuConfigSection* topLevel();
    const char* getName() const { return name; }
    const char* getTitle() const { return title; }
    MuConfigSync& getSync() { return sync; }
    MuElement* getPage() const { return page; }
    MuLayout* getLayout() const { return layout; }
    int getOrder() const { return order; }
    int getPriority() const { return priority; }
    plat::Configuration* configuration() const;

  protected:
    MuConfigDialog* dialog;
    MuConfigSection* parent;
    plat::String name;
    plat::String title;
    MuConfigSync sync;
    MuElement* page;
    MuLayout* layout;
    int order;
    int priority;
  };

  // A check box for a parameter, indented under the one enabling it when
  // given; bound with "1"/"0" when bind is set.
  MuCheck* addParameterCheck(MuContainer* parent, MuConfigSync* configSync, const char* name,
                             const char* label, const char* tooltip,
                             const char* enablingParameterName, bool bind);

  // A radio button labelled with the catalogue key's text, its tooltip the
  // text of the key followed by "_tip"; group as MuCheck's.
  MuCheck* addKeyedRadio(MuContainer* parent, const char* name, const char* key, MuElement* group);

  // A titled frame in parent holding a vertical layout "layout", which is
  // returned.
  MuLayout* addTitledFrame(MuContainer* parent, const char* name, const char* title);
  // An empty static "indent" of fixed width in a row, setting off what
  // follows under the control above.
  void addIndent(MuLayout* row, const char* name = "indent");

  // The frame of every settings dialog: pages as tabs or as a list beside a
  // pager, a policy notice and Ok, Cancel, Apply. It edits a working
  // configuration its owner supplies and applies.
  class MuConfigDialog : public MuObserver {
  public:
    MuConfigDialog(const char* name, const char* title, MuSize size, MuDialog* parentDialog,
                   void* parentNative, bool tabMode, uint32_t flags);
    ~MuConfigDialog() override;
    MuConfigDialog(const MuConfigDialog&) = delete;
    MuConfigDialog& operator=(const MuConfigDialog&) = delete;

    void notify(MuElement* element, int event) override;
    void activated(MuElement* element) override;
    void changed(MuElement* element) override;
    void closed(MuDialog* dialog) override;

    virtual void updatePolicyInfo();
    virtual void storeSections();
    virtual bool validateSections();
    // The owner's: provide the working configuration when there is none,
    // put it into effect, and hear that the dialog closed.
    virtual void loadConfiguration() = 0;
    virtual void applyConfiguration() = 0;
    virtual void dismissed() = 0;

    // Takes the section, replacing any of the same name.
    void addSection(MuConfigSection* section);
    MuConfigSection* findSection(const char* name);
    void removeSection(MuConfigSection* section);
    void removeAllSections();
    // The first page when the name is null or unknown; every page loads.
    void show(const char* sectionName = nullptr);
    void showSection(MuConfigSection* section);
    void showSectionAt(int index);
    void updateModified();
    void resetModified();
    // Whether the parameter's value differs from the one it had when the
    // working configuration was last loaded or applied (true before then).
    bool changedSinceLoad(const char* name) const;

    void setConfiguration(plat::Configuration* conf) { configuration = conf; }
    plat::Configuration* getConfiguration() const { return configuration; }
    bool isModified() const { return modified; }
    int currentIndex() const { return current; }
    const std::vector<MuConfigSection*>& topLevelSections() const { return topLevel; }
    MuDialog* getDialog() const { return dialog.get(); }
    MuLayout* getMain() const { return main; }
    MuPager* getPager() const { return pager; }
    MuList* getList() const { return list; }
    MuButtonBar* getButtonBar() const { return buttonBar.get(); }
    MuInfoFrame* getPolicyInfo() const { return policyInfo.get(); }
    bool isTabMode() const { return tabMode; }

  private:
    bool changedSinceLoad(plat::ConfigParameter* p) const;

    std::unique_ptr<MuDialog> dialog;
    MuLayout* main;
    MuLayout* hsplit;
    MuList* list = nullptr;
    MuPager* pager;
    std::unique_ptr<MuInfoFrame> policyInfo;
    std::unique_ptr<MuButtonBar> buttonBar;
    bool tabMode;
    plat::Configuration* configuration = nullptr;
    std::unique_ptr<plat::Configuration> snapshot;
    bool modified = false;
    std::vector<MuConfigSection*> topLevel;
    int current = -1;
    bool refreshAll = false;
    std::map<plat::String, std::unique_ptr<MuConfigSection>, plat::StrLess> sections;
    int pageWidth;
  };

}

#endif
