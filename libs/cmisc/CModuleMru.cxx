/*
 * Keeps the recent server names in a text file. Each change reads the list, edits it in memory and
 * rewrites the whole file, so a read that throws ends the operation before anything is written. A
 * session adds its host from connectionStarting, which is also the one place here that catches
 * errors; the other methods pass them to their caller.
 */
#include "libs/cmisc/CModuleMru.h"

#include "lib1/os/AppInfo.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/TransactedFile.h"
#include "lib1/rdr/Exception.h"
#include "lib1/rdr/FileInStream.h"
#include "libs/cmisc/Messages.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CSession.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>

namespace {

  plat::LogWriter vlog("CModuleMru");
  cmisc::MessageCatalogue catalogue;

  plat::IntParameter mruEntries("MRUEntries", plat::TextKey("cmisc_param_mruentries"), 20);

  void removeMatching(plat::StringList& names, const char* name) {
    names.erase(std::remove_if(names.begin(), names.end(),
                               [name](const plat::String& n) {
                                 return strcasecmp(n.get(), name) == 0;
                               }),
                names.end());
  }

}

namespace cmisc {

  plat::String CModuleMru::filePath() {
    if (os::userConfigDir.isNull()) throw plat::Exception("No user directory for recent hosts");
    plat::DString path(plat::DString::Fmt(), "%s/recent_hosts", os::userConfigDir.get());
    return path.release();
  }

  plat::StringList CModuleMru::readList() {
    // Declared outside the try block, so the names read before the end of the file are still
    // returned.
    plat::StringList names;
    int wanted = mruEntries;
    if (wanted <= 0) return names;
    plat::String path = filePath();
    try {
      rdr::FileInStream in(path.get());
      plat::DString line;
      for (int i = 0; i < wanted; i++) {
        in.readLineMax(line, 0);
        plat::String name(line.str());  // "" for an empty line
        plat::trimLeft(name);
        plat::trimRight(name);
        // A blank line is kept as an empty name, so positions in the list match lines in the file,
        // which removeAt relies on.
        names.push_back(std::move(name));
      }
    } catch (const rdr::EndOfStream&) {
    } catch (const rdr::EndOfMsg&) {
    } catch (const plat::SystemException& e) {
      if (e.error != ENOENT) throw;
    }
    return names;
  }

  void CModuleMru::writeList(const plat::StringList& names) {
    plat::String path = filePath();
    plat::TransactedFile file(path.get(), true);
    for (const plat::String& name : names) {
      if (fputs(name.get() ? name.get() : "", file.file()) < 0 || fputc('\n', file.file()) < 0)
        throw plat::StdlibException("write(%s)", file.tempPath());
    }
    file.commit();
  }

  void CModuleMru::addName(const char* name) {
    plat::StringList names = readList();
    removeMatching(names, name);
    // The list is not cut here: with MRUEntries at 20, a new name on a full list writes 21 lines,
    // and the next readList takes the first 20.
    names.insert(names.begin(), plat::String(name));
    writeList(names);
  }

  void CModuleMru::removeAt(int index) {
    plat::StringList names = readList();
    if (index >= 0 && static_cast<size_t>(index) < names.size()) names.erase(names.begin() + index);
    writeList(names);
  }

  void CModuleMru::removeName(const char* name) {
    plat::StringList names = readList();
    removeMatching(names, name);
    writeList(names);
  }

  void CModuleMru::connectionStarting() {
    try {
      if (session->incoming) return;
      const char* name = session->options.host.get();
      // A session without a host, or with a name that is already claimed, leaves no trace in the
      // list.
      if (!name || session->isNameClaimed(name)) return;
      addName(name);
    } catch (const plat::Exception& e) {
      vlog.info("%s", e.str());
    }
  }

}
