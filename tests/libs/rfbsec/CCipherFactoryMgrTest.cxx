/*
 * Tests how the manager maps suite numbers to factories. A factory enters its one or two numbers
 * through its base constructor, and they must be refused again once it is destroyed. A counting
 * factory shows which one the manager reached, so neither a real cipher nor a connection is
 * needed.
 */
#include "libs/rfbsec/CCipherFactoryMgr.h"

#include "libs/rfb/IdList.h"
#include "libs/rfb/SuiteParamList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

  // Answers create with null and counts what it is asked.
  class CountingFactory : public rfbsec::CCipherFactory {
  public:
    CountingFactory(rfbsec::CCipherFactoryMgr* mgr, int first, int second = 0)
      : CCipherFactory(mgr, first, second) {}
    rfb::CCipher* create(int suite, rfb::Connection*) override {
      created.push_back(suite);
      return nullptr;
    }
    void addSuiteParams(rfb::Connection*, const rfb::IdList&, rfb::SuiteParamList&) override {
      paramCalls++;
    }
    std::vector<int> created;
    int paramCalls = 0;
  };

  // The message gives the suite in decimal, so 0x0202 is reported as 514.
  void expectRefused(rfbsec::CCipherFactoryMgr& mgr, int suite) {
    try {
      mgr.create(suite, nullptr);
      ADD_FAILURE() << "created " << suite;
    } catch (const plat::Exception& e) {
      EXPECT_EQ("Cipher suite " + std::to_string(suite) + " not supported", e.message);
    }
  }

  TEST(CCipherFactoryMgr, RegistrationFollowsTheFactorysLife) {
    rfbsec::CCipherFactoryMgr mgr;
    expectRefused(mgr, 0x0202);
    {
      CountingFactory ra4(&mgr, 0x0202, 0x0303);
      mgr.create(0x0202, nullptr);
      mgr.create(0x0303, nullptr);
      EXPECT_EQ((std::vector<int>{0x0202, 0x0303}), ra4.created);
      // A null factory erases only its own number.
      mgr.registerFactory(5, nullptr);
      // 0x0303 loses its factory while 0x0202, held by the same object, still reaches ra4.
      mgr.registerFactory(0x0303, nullptr);
      expectRefused(mgr, 0x0303);
      mgr.create(0x0202, nullptr);
      // The last registration of a number wins.
      CountingFactory other(&mgr, 0x0101);
      mgr.registerFactory(0x0202, &other);
      mgr.create(0x0202, nullptr);
      EXPECT_EQ(1u, other.created.size());
    }
    // Both factories are gone here, so neither number may lead to one, not even 0x0202, which
    // changed hands.
    expectRefused(mgr, 0x0202);
    expectRefused(mgr, 0x0101);
  }

  TEST(CCipherFactoryMgr, SuiteParamsOncePerListedSuite) {
    rfbsec::CCipherFactoryMgr mgr;
    CountingFactory ra4(&mgr, 0x0202, 0x0303);
    rfb::SuiteParamList params;
    mgr.addSuiteParams(nullptr, rfb::IdList{0x0202, 0x0602, 0x0303, 0x0202}, params);
    // 0x0602 has no factory and is passed over, while the repeated 0x0202 counts twice: 2 + 1 = 3.
    EXPECT_EQ(3, ra4.paramCalls);
  }

  TEST(CCipherFactoryMgr, FactoryWithoutManagerRegistersNothing) {
    CountingFactory lone(nullptr, 0x0202);
    EXPECT_TRUE(lone.created.empty());
  }

}
