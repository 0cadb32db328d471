#ifndef LIB2_MUI_MUCHECK_H
#define LIB2_MUI_MUCHECK_H

#include "lib2/mui/MuContainer.h"

#include <vector>

namespace mui {

  // A check box or a radio button.
  class MuCheck : public MuElement {
  public:
    enum Type { Normal = 0, Radio = 1 };

    // The radio group: whichever member the user changes becomes the only
    // one ticked. It deletes itself when its last member leaves.
    class Group : public MuObserver {
    public:
      void changed(MuElement* element) override;
      void addMember(MuCheck* check, bool add);
      const std::vector<MuCheck*>& members() const { return list; }
    private:
      std::vector<MuCheck*> list;
    };

    // A radio made with groupWith joins that element's group; one made
    // without starts a new group.
    MuCheck(MuContainer* parent, const char* name, const char* label, int type, MuElement* groupWith);
    ~MuCheck() override;

    static MuCheck* create(MuContainer* parent, const char* name, const char* label, int type = Normal,
                           MuElement* groupWith = nullptr);

    virtual void setChecked(bool checked) = 0;
    virtual bool isChecked() = 0;
    virtual void setIndeterminate(bool indeterminate) = 0;
    virtual bool isIndeterminate() = 0;
    virtual void setUserValue(int value) { userValue = value; }

    int getUserValue() const { return userValue; }
    int getType() const { return type; }
    Group* getGroup() const { return group; }
    const char* typeName() override { return "check"; }
    plat::DString dumpState() override;

  protected:
    int type;
    // Shared by its members; it deletes itself when the last one leaves.
    Group* group = nullptr;
    int userValue = 0;
  };

  typedef MuCheck* (*MuCheckFactory)(MuContainer* parent, const char* name, const char* label,
                                     int type, MuElement* groupWith);
  extern MuCheckFactory muCheckFactory;

}

#endif
