#include "lib1/plat/ExpandedValue.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"

namespace {

  plat::LogWriter vlog("ConfigParameter");

}

namespace plat {

  DString expandedValue(const StringParameter& param, std::string* problem) {
    const char* text = param.getValueText() ? param.getValueText() : "";
    try {
      return DString(text, nullptr, true);
    } catch (const Exception& e) {
      std::string why = std::string(param.getName()) + " \"" + text + "\" not used: " + e.str();
      if (problem) *problem = why;
      else vlog.error("%s", why.c_str());
    }
    PriorityValues values = param.getValues();
    auto builtIn = values.find(DefaultPriority);
    return DString(builtIn == values.end() ? "" : builtIn->second.get(), nullptr, true);
  }

}
