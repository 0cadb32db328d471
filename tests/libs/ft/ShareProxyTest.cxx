/*
 * Checks the reference-counted proxy that stands for a share offered by the peer: its description,
 * and what its last release sends. Each test advertises a listing to the connection's download
 * manager, builds a proxy on it and then looks at the messages the harness collected. The proxy
 * depends on its manager, so one test ends the manager first and expects the remaining release to
 * stay silent.
 */
#include "libs/ft/ShareProxy.h"

#include "lib1/loc/Format.h"
#include "libs/ft/Extension.h"
#include "tests/libs/ft/FtHarness.h"

#include <gtest/gtest.h>

using namespace fttest;

namespace {

  class Proxy : public ::testing::Test {
  protected:
    ft::DownloadManager* manager() { return h.ext.getDownloadManager(h.conn()); }
    // A proxy over a listing of share 5.
    ft::ShareProxy* proxyOf(const std::vector<ft::ShareEntry>& entries) {
      // seq starts at 4 and is raised before use, so a test's first listing is share 5.
      manager()->shareAdvertised(++seq, 1);
      // The manager is handed its own heap copy, so the entries passed in need not outlive the
      // call.
      for (const ft::ShareEntry& e : entries) manager()->addEntry(new ft::ShareEntry(e));
      // Empties the record of sent messages, so that later checks see only what the proxy itself
      // causes.
      h.sent();
      return new ft::ShareProxy(manager());
    }
    Harness h;
    uint32_t seq = 4;
  };

  // Formats sizes with the library's own function, so the expected texts don't depend on its
  // wording.
  std::string sizeText(uint64_t n) { return loc::byteSizeText(n).str(); }

}

TEST_F(Proxy, DescriptionNamesTheShare) {
  ft::ShareProxy* one = proxyOf({ft::ShareEntry("docs/a.txt", 0, 2048, 0, 0, 0)});
  EXPECT_EQ("docs/a.txt (" + sizeText(2048) + ")", std::string(one->describe()));
  one->detach();
  one->release();

  ft::ShareProxy* tree = proxyOf({ft::ShareEntry("a/x", 0, 10, 0, 0, 0), ft::ShareEntry("a/y", 1, 0, 0, 0, 0),
                                  ft::ShareEntry("a/z", 0, 5, 0, 0, 0)});
  // The sizes add up to 10 + 0 + 5 = 15. The entry with flag 1 is a folder and is left out of the
  // file count, and the common top folder gives the name.
  EXPECT_EQ("a (" + sizeText(15) + ", 2 files)", std::string(tree->describe()));
  tree->detach();
  tree->release();

  ft::ShareProxy* loose = proxyOf({ft::ShareEntry("a", 0, 1, 0, 0, 0), ft::ShareEntry("b", 0, 1, 0, 0, 0)});
  EXPECT_EQ("multiple files (" + sizeText(2) + ", 2 files)", std::string(loose->describe()));
  loose->detach();
  loose->release();
}

TEST_F(Proxy, TheLastReleaseReleasesTheShareAtThePeer) {
  ft::ShareProxy* p = proxyOf({ft::ShareEntry("a", 0, 1, 0, 0, 0)});
  EXPECT_EQ(1u, p->size());
  // With two references held, the first release must send nothing; only the second one gives up
  // the share.
  p->addRef();
  p->release();
  EXPECT_TRUE(h.sent().empty());
  p->release();
  std::vector<pdu::Pdu> sent = h.sent();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(pdu::ReleaseShare, sent[0].type);
  EXPECT_EQ(5u, sent[0].seq);
}

TEST_F(Proxy, AProxyWhoseManagerEndedReleasesNothing) {
  ft::ShareProxy* p = proxyOf({ft::ShareEntry("a", 0, 1, 0, 0, 0)});
  h.ext.setShareProxy(p);
  // This extra reference keeps p valid for the checks after the extension has let go of its proxy.
  p->addRef();
  // The peer withdraws the name: the connection's manager ends.
  h.client.feed(extensionEnable("FileTransfer", false));
  EXPECT_EQ(nullptr, p->manager);
  EXPECT_EQ(nullptr, h.ext.getShareProxy());
  p->release();
  EXPECT_TRUE(h.sent().empty());
}
