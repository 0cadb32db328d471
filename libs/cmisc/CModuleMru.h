#ifndef LIBS_CMISC_CMODULEMRU_H
#define LIBS_CMISC_CMODULEMRU_H

#include "lib1/plat/String.h"
#include "libs/vwr/CModule.h"

namespace cmisc {

  // The recent hosts: the server names connected to, most recent first, one
  // a line in "recent_hosts" of the user's directory. Nothing is cached:
  // every operation reads the file afresh, so other sessions' and
  // processes' additions are seen.
  class CModuleMru : public vwr::CModule {
  public:
    explicit CModuleMru(vwr::CSession* session) : vwr::CModule(session) {}

    // The first MRUEntries names, trimmed; a missing file is an empty list.
    // Throws on any other failure (including an over-long line).
    plat::StringList readList();
    // Replaces the file through a temporary file renamed into place, so a
    // failed write throws and leaves the old list.
    void writeList(const plat::StringList& names);
    // Puts name first, dropping every name equal to it without regard to
    // letter case.
    void addName(const char* name);
    void removeAt(int index);
    // Removes every name equal to name without regard to letter case.
    void removeName(const char* name);

    // Records the server name once the socket has connected; a failure is
    // logged and the connection goes on.
    void connectionStarting() override;

    // "<user directory>/recent_hosts".
    static plat::String filePath();
  };

}

#endif
