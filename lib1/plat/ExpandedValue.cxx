#include "lib1/plat/ExpandedValue.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Mutex.h"

#include <set>

namespace {

  plat::LogWriter vlog("ConfigParameter");

}

namespace plat {

  bool isNewProblem(const std::string& problem) {
    // Never destroyed: the log file asks while the program ends, too.
    struct Met {
      Mutex mutex;
      std::set<std::string> problems;
    };
    static Met* met = new Met;
    // Callers log outside this lock; the log file's own is held around it.
    MutexLock lock(met->mutex);
    return met->problems.insert(problem).second;
  }

  DString expandedValue(const StringParameter& param, std::string* problem) {
    const char* text = param.getValueText() ? param.getValueText() : "";
    try {
      return DString(text, nullptr, true);
    } catch (const Exception& e) {
      std::string why = std::string(param.getName()) + " \"" + text + "\" not used: " + e.str();
      if (problem) *problem = why;
      else if (isNewProblem(why)) vlog.error("%s", why.c_str());
    }
    PriorityValues values = param.getValues();
    auto builtIn = values.find(DefaultPriority);
    return DString(builtIn == values.end() ? "" : builtIn->second.get(), nullptr, true);
  }

}
