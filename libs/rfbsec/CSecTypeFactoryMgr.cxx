/*
 * Finds the factory registered for a security type's number, lets it build the type, and lists the
 * registered numbers.
 */
#include "libs/rfbsec/CSecTypeFactoryMgr.h"

#include "libs/rfb/CSecType.h"

namespace rfbsec {

  std::unique_ptr<rfb::CSecType> CSecTypeFactoryMgr::create(int type, rfb::Connection* conn) {
    return lookup(type, "Security type")->create(type, conn);
  }

  void CSecTypeFactoryMgr::listTypes(std::vector<uint32_t>& types) const {
    for (auto& entry : factories) types.push_back(static_cast<uint32_t>(entry.first));
  }

}
