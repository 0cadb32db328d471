/*
 * Keeps the program's names in file-level variables that the AppInfo getters read. set or setApp
 * must run before the getters, since a getter that needs a missing name ends in fatalError. There
 * is no locking, so the names have to be in place before other threads ask.
 */
#include "lib1/os/AppInfo.h"

#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/Messages.h"

#include <cstring>

namespace {

  plat::String appName, companyName, pathComp, displayNameText;
  const char* displayNameKey = nullptr;
  plat::DString plainName;

  void store(plat::String& slot, const char* value) {
    // Assigns only on a real change: null against text, or different text. Setting an equal value
    // leaves the held string untouched.
    if (slot.isNull() != (value == nullptr) || (value && strcmp(slot.get(), value) != 0))
      slot = plat::String(value);
  }

  const char* need(const plat::String& value, const char* what) {
    if (value.isNull()) plat::fatalError(plat::AssertionFail(what, __FILE__, __LINE__));
    return value.get();
  }

}

namespace os {

  plat::String systemConfigDir;
  plat::String userConfigDir;
  plat::String userPreferenceDir;
  plat::String userPreferenceFile;

  void AppInfo::set(const char* app, const char* company, const char* pathComponent,
                    const char* key, const char* display) {
    // Runs first because it checks for null, so a missing application name stops the program
    // before the other names change.
    setApp(app);
    store(companyName, company);
    store(pathComp, pathComponent);
    store(displayNameText, display);
    displayNameKey = key;
  }

  void AppInfo::setApp(const char* a) {
    if (!a) plat::fatalError(plat::AssertionFail("a", __FILE__, __LINE__));
    store(appName, a);
  }

  const char* AppInfo::app() { return need(appName, "app"); }
  const char* AppInfo::company() { return need(companyName, "company"); }
  const char* AppInfo::pathComponent() { return need(pathComp, "pathComponent"); }

  const char* AppInfo::displayName() {
    // The key is looked up at each call, and the translated text is not kept here.
    if (displayNameKey) return PLAT_TEXT(displayNameKey);
    if (!displayNameText.isNull()) return displayNameText.get();
    return app();
  }

  const char* AppInfo::plainDisplayName() {
    // The buffer is shared by all calls, so it is emptied first or the names would pile up. The
    // two bytes replaced below are the UTF-8 form of the sign.
    plainName.clear();
    plainName.appendReplacing(displayName(), "\xc2\xae", "");
    return plainName.str();
  }

}
