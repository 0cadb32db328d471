#ifndef LIB2_MUI_MUPARAMEDITOR_H
#define LIB2_MUI_MUPARAMEDITOR_H

#include "lib1/plat/String.h"
#include "lib2/mui/MuConfigDialog.h"
#include "lib2/mui/MuConfigSync.h"
#include "lib2/mui/MuEdit.h"

#include <memory>
#include <vector>

namespace plat {
  class ConfigParameter;
  class Configuration;
}

namespace mui {

  class MuButton;
  class MuChoice;
  class MuInfoFrame;
  class MuLabelledItem;
  class MuLayout;
  class MuList;
  class MuStatic;

  // Every parameter of a configuration in a filtered list, with an editor
  // for the selected one that suits its type, its help and a reset button.
  class MuParamEditor : public MuObserver {
  public:
    // How a secret parameter's stored form and the text typed for it
    // relate, for an owner that keeps secrets in a form of its own.
    class SecretCodec {
    public:
      virtual ~SecretCodec() {}
      virtual plat::String plainText(plat::ConfigParameter* p) = 0;
      virtual void storePlainText(plat::ConfigParameter* p, const char* text, int priority) = 0;
    };

    explicit MuParamEditor(MuContainer* parent);
    ~MuParamEditor() override;
    MuParamEditor(const MuParamEditor&) = delete;
    MuParamEditor& operator=(const MuParamEditor&) = delete;

    void activated(MuElement* element) override;
    void changed(MuElement* element) override;

    // includeAll: advanced and binary parameters too; includeHidden: names
    // beginning with "_" too.
    void setConfiguration(plat::Configuration* conf, bool includeAll, bool includeHidden);
    void applyFilter();
    void showSelected();
    void showValue(int row, plat::ConfigParameter* p);
    void showHelp(plat::ConfigParameter* p);
    // Not owned; without one a secret is stored as typed.
    void setSecretCodec(SecretCodec* codec) { secretCodec = codec; }

    MuEdit* getFilter() const { return filter; }
    MuList* getList() const { return list; }
    MuChoice* getChoice() const { return choice; }
    MuEdit* getText() const { return text; }
    MuEdit* getNumeric() const { return numeric; }
    MuEdit* getSecret() const { return secret; }
    MuButton* getReset() const { return reset; }
    MuInfoFrame* getPriorityInfo() const { return priorityInfo.get(); }
    MuStatic* getDescription() const { return desc; }
    const std::vector<plat::String>& visibleNames() const { return visible; }

  private:
    plat::ConfigParameter* selectedParameter();
    // The value as its edit shows it.
    plat::String editedText(plat::ConfigParameter* p);

    MuContainer* parent;
    plat::Configuration* configuration = nullptr;
    MuEdit* filter;
    MuList* list;
    std::unique_ptr<MuLabelledItem> title;
    MuLayout* value;
    MuChoice* choice;
    MuEdit* text;
    MuEdit* numeric;
    MuEdit* secret;
    std::unique_ptr<MuLabelledItem> binary;
    MuStatic* spacer;
    MuButton* reset;
    std::unique_ptr<MuInfoFrame> priorityInfo;
    MuStatic* desc;
    MuEdit::NumericFilter numericFilter{0, 0};
    std::vector<plat::String> all;
    std::vector<plat::String> visible;
    MuConfigSync sync;
    MuEdit* boundEdit = nullptr;
    SecretCodec* secretCodec = nullptr;
  };

  // The expert page: one parameter editor over the dialog's working
  // configuration; never locked as a whole.
  class MuExpertSection : public MuConfigSection {
  public:
    MuExpertSection(MuConfigDialog* dialog, const char* name, const char* title,
                    MuParamEditor::SecretCodec* secretCodec = nullptr);
    bool isLocked() override { return false; }
    void refresh() override;
    MuParamEditor& getEditor() { return editor; }
  private:
    MuParamEditor editor;
  };

}

#endif
