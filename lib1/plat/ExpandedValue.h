#ifndef LIB1_PLAT_EXPANDEDVALUE_H
#define LIB1_PLAT_EXPANDEDVALUE_H

#include "lib1/plat/DString.h"

#include <string>

namespace plat {

  class StringParameter;

  // The parameter's value with its environment variables expanded. A
  // variable that is not set makes it the built-in value instead, and the
  // reason goes into problem, or to the log without one (each reason once
  // in the process): a stored setting must neither keep the program from
  // starting nor end it when changed.
  // Throws only when the built-in value cannot be expanded either.
  DString expandedValue(const StringParameter& param, std::string* problem = nullptr);

  // True the first time the process meets this problem text: a stored
  // setting is used again and again, and its problem is news once.
  bool isNewProblem(const std::string& problem);

}

#endif
