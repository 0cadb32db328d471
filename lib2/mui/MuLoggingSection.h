#ifndef LIB2_MUI_MULOGGINGSECTION_H
#define LIB2_MUI_MULOGGINGSECTION_H

#include "lib1/plat/String.h"
#include "lib2/mui/MuConfigDialog.h"

#include <string>
#include <vector>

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
    bool validate() override { return validatePaths(dialog); }
    // Refuses, in a message box naming it, a LogDir or LogFile value typed
    // in the dialog that names an environment variable which is not set.
    // A stored one is left to the logger, which passes over it.
    static bool validatePaths(MuConfigDialog* dialog);

    // The log file's path from LogDir and LogFile of the working
    // configuration as file logging would use them: a value naming an
    // environment variable that is not set gives way to its built-in one
    // (why is in pathProblems); throws when that one names one too.
    const char* logFilePath();
    const std::vector<std::string>& pathProblems() const { return problems; }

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
    std::vector<std::string> problems;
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
