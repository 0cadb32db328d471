#ifndef LIBS_PRINT_COPTIONSPRINT_H
#define LIBS_PRINT_COPTIONSPRINT_H

#include "lib1/plat/String.h"
#include "lib2/mui/MuConfigDialog.h"

namespace mui {
  class MuCheck;
  class MuStatic;
}

namespace print {

  // The Printing page: sharing the default printer and making it the
  // server's default, with a line saying what that will do once applied.
  class COptionsPrint : public mui::MuConfigSection {
  public:
    explicit COptionsPrint(mui::MuConfigDialog* dialog);

    void changed(mui::MuElement* element) override;
    void refresh() override;

    // The line for the boxes' states, what CUPS offers (printer null: no
    // default printer) and this host's name.
    static plat::String infoText(bool share, bool makeDefault, bool cupsAvailable,
                                 const char* printer, const char* hostName);

    mui::MuCheck* getEnableCheck() const { return enableCheck; }
    mui::MuCheck* getDefaultCheck() const { return defaultCheck; }
    mui::MuStatic* getInfo() const { return info; }

  private:
    void updateInfo();

    mui::MuCheck* enableCheck;
    mui::MuCheck* defaultCheck;
    mui::MuStatic* info;
  };

}

#endif
