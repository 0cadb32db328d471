#include "lib1/plat/ExpandedValue.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Mutex.h"

#include <set>

namespace {

  plat::LogWriter vlog("ConfigParameter");

  // A stored value is expanded again at each use; its problem is news once.
  void logOnce(const std::string& why) {
    static plat::Mutex mutex;
    static std::set<std::string> logged;
    plat::MutexLock lock(mutex);
    if (logged.insert(why).second) vlog.error("%s", why.c_str());
  }

}

namespace plat {

  DString expandedValue(const StringParameter& param, std::string* problem) {
    const char* text = param.getValueText() ? param.getValueText() : "";
    try {
      return DString(text, nullptr, true);
    } catch (const Exception& e) {
      std::string why = std::string(param.getName()) + " \"" + text + "\" not used: " + e.str();
      if (problem) *problem = why;
      else logOnce(why);
    }
    PriorityValues values = param.getValues();
    auto builtIn = values.find(DefaultPriority);
    return DString(builtIn == values.end() ? "" : builtIn->second.get(), nullptr, true);
  }

}
