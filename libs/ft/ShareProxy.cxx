/*
 * Keeps its own copy of a received listing and gives the share back when the last reference goes.
 * The constructor also copies the extension, flags and number out of the manager, so these stay
 * readable after detach(). The reference counts of all proxies are guarded by one mutex, and the
 * destructor runs inside release() with that mutex held.
 */
#include "libs/ft/ShareProxy.h"

#include "lib1/loc/Format.h"
#include "lib1/loc/Localize.h"
#include "lib1/plat/LogWriter.h"
#include "libs/ft/DownloadManager.h"
#include "libs/ft/Extension.h"
#include "libs/ft/MessageCatalogue.h"

#include <cstring>
#include <string>

namespace {

  plat::LogWriter vlog("ShareProxy");

  ft::MessageCatalogue catalogue;

  plat::Mutex& refMutex() {
    // Made on first use and never deleted, so that a proxy released while the process exits still
    // finds it.
    static plat::Mutex* mutex = new plat::Mutex;
    return *mutex;
  }

  // "docs/a/b" gives "docs"; a name without a slash is returned whole.
  std::string topName(const char* name) {
    const char* slash = strchr(name, '/');
    return slash ? std::string(name, static_cast<size_t>(slash - name)) : std::string(name);
  }

}

namespace ft {

  ShareProxy::ShareProxy(DownloadManager* mgr) : manager(mgr), refCount(1) {
    if (!mgr) plat::fatalError(plat::AssertionFail("mgr", "libs/ft/ShareProxy", 23));
    extension = mgr->getExtension();
    flags = mgr->getShareFlags();
    seq = mgr->getShareSeq();
    // The list gets copies, so the manager may change or clear its own listing afterwards.
    for (const ShareEntry* e : mgr->getListing()) push_back(new ShareEntry(*e));
  }

  ShareProxy::~ShareProxy() {
    if (manager) {
      // An exception must not leave the destructor; caught here, it also lets the extension still
      // forget this proxy below.
      try {
        manager->releaseShare(seq);
        manager->writeReleases();
      } catch (plat::Exception& e) {
        vlog.error("Error while releasing share: %s", e.str());
      }
    }
    if (extension) extension->removeShareProxy(this);
  }

  void ShareProxy::addRef() {
    plat::MutexLock lock(refMutex());
    refCount++;
  }

  void ShareProxy::release() {
    plat::MutexLock lock(refMutex());
    if (--refCount == 0) delete this;
  }

  // A single entry is shown by its full path and size. For "docs", "docs/a" and "docs/b" the
  // common top "docs" is shown with a count of 2, as folders are not counted; with differing tops
  // a translated general text replaces the name.
  const char* ShareProxy::describe() {
    uint64_t total = 0;
    int files = 0;
    std::string top;
    bool common = true;
    for (size_t i = 0; i < size(); i++) {
      const ShareEntry* e = (*this)[i];
      total += e->size;
      if (!e->isDirectory()) files++;
      std::string first = topName(e->name.get());
      if (i == 0)
        top = first;
      else if (first != top)
        common = false;
    }
    plat::DString sizeText = loc::byteSizeText(total);
    plat::DString text;
    if (size() == 1) {
      text.appendFormat("%s (%s)", (*this)[0]->name.get(), sizeText.str());
    } else {
      plat::DString count;
      loc::format(count,
                  loc::translatePlural("ft_shareproxy_num_files", files, 0, INT32_MAX, __FILE__,
                                       __LINE__),
                  {loc::FormatArg(files)});
      const char* shown =
        common ? top.c_str() : LOC_TRANSLATE("ft_shareproxy_multiple_toplevel_files");
      text.appendFormat("%s (%s, %s)", shown, sizeText.str(), count.str());
    }
    // Kept in a member, as the returned pointer must outlive the local text.
    description = plat::String(text.str());
    return description.get();
  }

}
