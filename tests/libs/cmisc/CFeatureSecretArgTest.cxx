/*
 * Checks that secrets given on the command line are overwritten with dots in the argument words
 * themselves, while other words stay readable. The feature sees each word before and after the
 * configuration processes it, through handleArg and argHandled, and so can tell which word set its
 * secret.
 */
#include "libs/cmisc/CFeatureSecretArg.h"

#include "lib1/plat/Configuration.h"
#include "libs/cmisc/CModuleCloseAlert.h"
#include "libs/rfbsec/CSecTypeS3.h"
#include "libs/rfbsec/CSecTypeTicket.h"
#include "libs/vwr/CFeatureMgr.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

  // Offers the words as the session manager does: each feature first, then
  // the options, then argHandled after a consumed word.
  std::vector<std::string> run(std::vector<std::string> words) {
    vwr::CFeatureMgr mgr;
    auto* ticket = new cmisc::CFeatureSecurityTicket(&mgr);
    auto* s3 = new cmisc::CFeatureSecurityS3(&mgr);
    std::vector<char*> argv;
    // argv points into the strings' own buffers, so overwriting a word in place changes what run
    // returns.
    for (std::string& w : words)
      argv.push_back(&w[0]);
    argv.push_back(nullptr);
    for (const char* const* cursor = argv.data(); *cursor; cursor++) {
      ticket->handleArg(cursor);
      s3->handleArg(cursor);
      if (plat::Configuration::global()->processArg(cursor)) {
        ticket->argHandled(cursor);
        s3->argHandled(cursor);
      }
    }
    // Both parameters are global; clearing them lets each case start without a secret.
    rfbsec::ticket.unset(plat::PreferencePriority);
    rfbsec::s3.unset(plat::PreferencePriority);
    return words;
  }

}

TEST(CFeatureSecretArg, OnlyTheWordsThatSetASecretTurnToDots) {
  struct Case {
    // One dot replaces each character. A separate value is covered alone, so 0a0b0c gives six
    // dots; a joined word is covered whole, so Ticket=0a0b gives 7 + 4 = 11.
    std::vector<std::string> in, out;
  } cases[] = {
    {{"-Ticket", "0a0b0c"}, {"-Ticket", "......"}},
    {{"Ticket=0a0b"}, {"..........."}},
    {{"--ticket=0a"}, {"..........."}},
    {{"-s3", "0102", "-FullScreen"}, {"-s3", "....", "-FullScreen"}},
    {{"-FullScreen", "-Ticket", "ff"}, {"-FullScreen", "-Ticket", ".."}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(run(c.in), c.out) << c.in[0];
  EXPECT_FALSE(rfbsec::ticketConfigured());
}

TEST(CFeatureSecretArg, ATicketFromElsewhereDotsNoOtherWord) {
  // The ticket is set before any word is offered. Being configured is therefore not enough: a word
  // is dotted only if it set the ticket itself.
  rfbsec::ticket.setParam("0a0b", plat::PreferencePriority);
  EXPECT_TRUE(rfbsec::ticketConfigured());
  vwr::CFeatureMgr mgr;
  auto* ticket = new cmisc::CFeatureSecurityTicket(&mgr);
  std::string word = "-HideCloseAlert";
  char* argv[] = {&word[0], nullptr};
  const char* const* cursor = argv;
  ticket->handleArg(cursor);
  ASSERT_TRUE(plat::Configuration::global()->processArg(cursor));
  ticket->argHandled(cursor);
  EXPECT_EQ(word, "-HideCloseAlert");
  rfbsec::ticket.unset(plat::PreferencePriority);
  // The word really was processed and set this global option, so it is undone too.
  cmisc::CModuleCloseAlert::hideCloseAlert.unset(plat::PreferencePriority);
}
