/*
 * Connects security type numbers to the factories that build them, with a manager that looks
 * factories up and a base class that registers them.
 */
#ifndef LIBS_RFBSEC_CSECTYPEFACTORYMGR_H
#define LIBS_RFBSEC_CSECTYPEFACTORYMGR_H

#include "libs/rfb/CSecTypeFactory.h"
#include "libs/rfbsec/FactoryMgr.h"

#include <cstdint>
#include <vector>

namespace rfbsec {

  // The session's security types by number.
  class CSecTypeFactoryMgr : public FactoryMgr<rfb::CSecTypeFactory> {
  public:
    std::unique_ptr<rfb::CSecType> create(int type, rfb::Connection* conn) override;
    // Appends every registered number, ascending.
    void listTypes(std::vector<uint32_t>& types) const;
  };

  class CSecTypeFactory : public RegisteredFactory<rfb::CSecTypeFactory, CSecTypeFactoryMgr> {
  protected:
    // Zero stands for no number: CSecTypeRA2Factory passes it as first and registers its own
    // numbers.
    CSecTypeFactory(CSecTypeFactoryMgr* manager, int first, int second = 0)
      : RegisteredFactory(manager, first, second) {}
  };

}

#endif
