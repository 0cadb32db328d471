#ifndef TESTS_SUPPORT_FAILURE_H
#define TESTS_SUPPORT_FAILURE_H

#include "lib1/plat/Exception.h"

#include <functional>
#include <string>

namespace zortest {

// The message of the plat::Exception that fn throws, "" when it throws none.
inline std::string failure(const std::function<void()>& fn) {
  try {
    fn();
  } catch (plat::Exception& e) {
    return e.str();
  }
  return "";
}

} // namespace zortest

#endif
