#ifndef LIB2_MUI_MULOGGINGSECTION_H
#define LIB2_MUI_MULOGGINGSECTION_H

#include "lib1/plat/String.h"
#include "lib2/mui/MuConfigDialog.h"

namespace mui {

  class MuButton;
  class MuCheck;
  class MuEdit;
  class MuStatic;
  class MuSyncEdit;

  // The logging page: default logging, a full debug log to file, or a
  // custom "Log" value; where the log file goes and a way to its folder.
  class MuLoggingSection : public MuConfigSection {
  public:
    MuLoggingSection(MuConfigDialog* dialog, MuConfigSection* parent, const char* name,
                     const char* title);

    void activated(MuElement* element) override;
    void changed(MuElement* element) override;
    void refresh() override;
    // Refuses, in a message box naming it, a LogDir or LogFile value that
    // names an environment variable which is not set.
    bool validate() override;

    // The log file's path from LogDir and LogFile of the working
    // configuration; throws for an unset environment variable in them.
    const char* logFilePath();

    MuCheck* getDefault() const { return logDefault; }
    MuCheck* getFull() const { return logFull; }
    MuCheck* getCustom() const { return logCustom; }
    MuEdit* getValue() const { return value; }
    MuStatic* getFileInfo() const { return fileInfo; }
    MuButton* getOpen() const { return open; }

    static const char* const fullLogging;

  private:
    void reloadValue(bool enabled);

    plat::String path;
    MuCheck* logDefault;
    MuCheck* logFull;
    MuCheck* logCustom;
    MuEdit* value;
    MuSyncEdit* valueSync;
    MuStatic* fileInfo;
    MuButton* open;
  };

}

#endif
