// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "lib2/tx/TXClipboardWindow.h"

#include "lib1/plat/Configuration.h"
#include "lib1/plat/TimerManager.h"
#include "lib2/tx/TXUtil.h"
#include "tests/lib2/tx/ToolkitFixture.h"
#include "tests/support/LogCapture.h"

#include <X11/Xatom.h>

#include <memory>
#include <string>
#include <vector>

using txtest::converse;
using txtest::inChild;
using txtest::Peer;
using txtest::SelectionOwner;
using zortest::LogCapture;

namespace {

struct Owner : TXClipboardWindow::Callback {
  bool usePrimary() override { return primary; }
  void cutTextChanged(int length, const char* text) override { texts.emplace_back(text, length); }
  bool primary = false;
  std::vector<std::string> texts;
};

// A clipboard window past its priming conversation, with another client.
struct Primed {
  explicit Primed(bool preferPrimary = false, size_t limit = WindowProperty::defaultLimit) {
    owner.primary = preferPrimary;
    window.reset(new TXClipboardWindow(&owner, limit));
    converse(nullptr);
  }
  plat::TimerManager timers;
  Peer peer;
  Owner owner;
  std::unique_ptr<TXClipboardWindow> window;
};

} // namespace

TEST(TXClipboardWindow, PrimingDeliversNothingThenNewerTextArrives)
{
  inChild([] {
    plat::TimerManager timers;
    Peer peer;
    SelectionOwner before(peer, atomClipboard(), "old text");
    Owner owner;
    TXClipboardWindow window(&owner);
    converse(&before);
    EXPECT_TRUE(owner.texts.empty());

    SelectionOwner later(peer, atomClipboard(), "Gr\xC3\xBC\xC3\x9F" "e");
    window.requestSelection(None, 0);
    converse(&later);
    EXPECT_EQ(owner.texts, (std::vector<std::string>{"Gr\xC3\xBC\xC3\x9F" "e"}));

    // Nothing newer since: the selections are old.
    LogCapture capture("TXClipboardWindow");
    window.requestSelection(None, 0);
    converse(&later);
    EXPECT_EQ(owner.texts.size(), 1u);
    EXPECT_EQ(capture.count("selections were old; ignoring"), 1);
  });
}

TEST(TXClipboardWindow, StringOnlyOwnerIsReadAsLatin1WithEuro)
{
  inChild([] {
    Primed p;
    SelectionOwner latin1(p.peer, atomClipboard(), "\x80 5 \xE9", false);
    p.window->requestSelection(None, 0);
    converse(&latin1);
    EXPECT_EQ(p.owner.texts, (std::vector<std::string>{"\xE2\x82\xAC 5 \xC3\xA9"}));
  });
}

TEST(TXClipboardWindow, ServerTextIsPublishedAndNotEchoed)
{
  inChild([] {
    Primed p;
    p.window->setSelectionText(9, "\xC3\xA4\xE2\x80\x93x\xC3\xB6Z");

    Atom utf8 = p.peer.atom("UTF8_STRING");
    Atom property = p.peer.atom("_ZOR_TEST");
    struct Case { Atom selection, target; std::string expected; };
    for (const Case& c : {Case{XA_PRIMARY, utf8, "\xC3\xA4\xE2\x80\x93x\xC3\xB6Z"},
                          Case{atomClipboard(), XA_STRING, "\xE4?x\xF6Z"}}) {
      XConvertSelection(p.peer.display, c.selection, c.target, property, p.peer.window, CurrentTime);
      XSync(p.peer.display, False);
      converse(nullptr);
      XSelectionEvent notify;
      ASSERT_TRUE(p.peer.selectionNotify(&notify));
      EXPECT_EQ(notify.property, property);
      EXPECT_EQ(p.peer.property(p.peer.window, property), c.expected);
    }
    EXPECT_EQ(p.peer.property(DefaultRootWindow(p.peer.display), XA_CUT_BUFFER0), "\xE4?x\xF6Z");

    // Another application copying the same text delivers nothing.
    SelectionOwner same(p.peer, atomClipboard(), "\xC3\xA4\xE2\x80\x93x\xC3\xB6Z");
    txtest::pump();
    EXPECT_EQ(p.window->ownedSelections.count(atomClipboard()), 0u);
    LogCapture capture("TXClipboardWindow");
    p.window->requestSelection(None, 0);
    converse(&same);
    EXPECT_TRUE(p.owner.texts.empty());
    EXPECT_EQ(capture.count("filtering out duplicate cut text"), 1);
  });
}

TEST(TXClipboardWindow, PreferredPrimaryLosesToNewerClipboard)
{
  inChild([] {
    Primed p(true);
    SelectionOwner primary(p.peer, XA_PRIMARY, "primary");
    Peer other;
    SelectionOwner clipboard(other, atomClipboard(), "clipboard");
    p.window->requestSelection(None, 0);
    for (int i = 0; i < 8; i++) {
      converse(&primary, 1);
      clipboard.serve();
    }
    EXPECT_EQ(p.owner.texts, (std::vector<std::string>{"clipboard"}));
  });
}

// The window owns both selections with the server's text; another program
// takes one of them. The one the window still owns is skipped, whichever
// the owner prefers; PRIMARY is sent only when the owner wants it.
TEST(TXClipboardWindow, TheSelectionTheWindowOwnsIsSkippedNotTheOther)
{
  struct Case {
    bool preferPrimary, clipboardTaken;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
    {true, true, {"local"}},
    {false, true, {"local"}},
    {true, false, {"local"}},
    {false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preferPrimary ? "prefers PRIMARY, " : "prefers CLIPBOARD, ") +
                 (c.clipboardTaken ? "CLIPBOARD taken" : "PRIMARY taken"));
    inChild([&] {
      Primed p(c.preferPrimary);
      p.window->setSelectionText(6, "server");
      converse(nullptr);
      SelectionOwner local(p.peer, c.clipboardTaken ? atomClipboard() : XA_PRIMARY, "local");
      txtest::pump();
      ASSERT_EQ(p.window->ownedSelections.size(), 1u);
      p.window->requestSelection(None, 0);
      converse(&local);
      EXPECT_EQ(p.owner.texts, c.expected);
    });
  }
}

TEST(TXClipboardWindow, NewerCutBufferWinsWhenEnabled)
{
  inChild([] {
    plat::TimerManager timers;
    plat::Configuration::global()->set("UseCutBuffer", "1", 100);
    Peer peer;
    Owner owner;
    TXClipboardWindow window(&owner);
    SelectionOwner clipboard(peer, atomClipboard(), "selection");
    converse(&clipboard);
    peer.nextTime();
    XStoreBytes(peer.display, "cut \xE9", 5);
    XSync(peer.display, False);
    txtest::pump();
    ASSERT_NE(cutBufferTime, 0u);
    window.requestSelection(None, 0);
    converse(&clipboard);
    EXPECT_EQ(owner.texts, (std::vector<std::string>{"cut \xC3\xA9"}));
  });
}

TEST(TXClipboardWindow, SecondRequestDuringConversationIsIgnored)
{
  inChild([] {
    Primed p;
    SelectionOwner clipboard(p.peer, atomClipboard(), "x");
    p.window->requestSelection(None, 0);
    p.window->requestSelection(None, 0);
    txtest::pump();
    clipboard.serve();
    EXPECT_EQ(clipboard.requests, 1);
  });
}

// A text the window cannot read whole gives nothing, never an empty text
// or its first part: offered in parts (the parts are drained), or in one
// property larger than the window's limit.
TEST(TXClipboardWindow, IncrTransferGivesNothingAndIsDrained)
{
  inChild([] {
    plat::TimerManager timers;
    Peer peer;
    Owner owner;
    TXClipboardWindow window(&owner);
    window.setSelectionText(4, "keep");
    converse(nullptr);
    SelectionOwner large(peer, atomClipboard(), "");
    large.sendIncr({"first chunk", "second chunk"});
    txtest::pump();
    LogCapture capture("TXWindow");
    window.requestSelection(None, 0);
    converse(&large, 16);
    EXPECT_TRUE(owner.texts.empty());
    EXPECT_EQ(capture.count("Ignoring large selection sent in parts"), 1);
    EXPECT_TRUE(large.incrDone);
    EXPECT_EQ(window.incrProperty, static_cast<Atom>(None));
    EXPECT_EQ(peer.property(window.xWindow, atomSelectionString()), "");
  });
}

TEST(TXClipboardWindow, TextOverTheLimitGivesNothing)
{
  struct Case {
    size_t size, limit;
    bool taken;
  };
  const Case cases[] = {
    {300000, WindowProperty::defaultLimit, false},
    {300000, 300000, true},
    {300001, 300000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
    inChild([&] {
      Primed p(false, c.limit);
      std::string text(c.size, 'x');
      text.back() = 'y';
      SelectionOwner clipboard(p.peer, atomClipboard(), text);
      p.window->requestSelection(None, 0);
      converse(&clipboard);
      EXPECT_EQ(p.owner.texts, c.taken ? std::vector<std::string>{text} : std::vector<std::string>{});
      // The conversation has ended: the next request is answered.
      SelectionOwner small(p.peer, atomClipboard(), "small");
      p.window->requestSelection(None, 0);
      converse(&small);
      EXPECT_EQ(p.owner.texts.back(), "small");
    });
  }
}

namespace {

// Answers every owner's requests, then lets the window handle the
// replies, until neither has anything left.
void converseWith(std::initializer_list<SelectionOwner*> owners, int rounds = 8)
{
  for (int i = 0; i < rounds; i++) {
    txtest::pump();
    for (SelectionOwner* o : owners)
      o->serve();
  }
  txtest::pump();
}

// Runs the conversation until owner has answered that many requests; false
// when it never got them.
bool answeredUpTo(SelectionOwner& owner, int requests, std::initializer_list<SelectionOwner*> others = {})
{
  for (int i = 0; i < 20 && owner.requests < requests; i++) {
    txtest::pump();
    owner.serve();
    for (SelectionOwner* o : others)
      o->serve();
  }
  return owner.requests == requests;
}

// What another program pastes from the selection now.
std::string pastedFrom(Peer& peer, Atom selection)
{
  Atom property = peer.atom("_ZOR_TEST_PASTE");
  XConvertSelection(peer.display, selection, atomUtf8String(), property, peer.window, CurrentTime);
  XSync(peer.display, False);
  txtest::pump();
  XSelectionEvent reply;
  if (!peer.selectionNotify(&reply) || reply.property == None)
    return "<refused>";
  return peer.property(peer.window, property);
}

} // namespace

// The server's text came while the local text was being fetched: that text
// is older than the server's, and the selection is the window's own now.
// It is not sent, and it does not take the place of the server's text.
TEST(TXClipboardWindow, ALocalTextOvertakenByTheServersTextIsDropped)
{
  for (bool primary : {false, true}) {
    SCOPED_TRACE(primary ? "PRIMARY" : "CLIPBOARD");
    inChild([primary] {
      Primed p(primary);
      Atom selection = primary ? XA_PRIMARY : atomClipboard();
      SelectionOwner local(p.peer, selection, "copied before");
      p.window->requestSelection(None, 0);
      // Its time and its targets answered; the text is asked for next.
      ASSERT_TRUE(answeredUpTo(local, 2));
      txtest::pump();
      std::string server = "server text";
      p.window->setSelectionText(static_cast<int>(server.size()), server.data());
      converse(&local);
      EXPECT_EQ(3, local.requests);
      EXPECT_TRUE(p.owner.texts.empty());
      for (Atom s : {Atom(XA_PRIMARY), atomClipboard()})
        EXPECT_EQ(server, pastedFrom(p.peer, s)) << s;
    });
  }
}

// SendPrimary turned off while a conversation runs: PRIMARY's text is never
// sent, whichever answer was on its way. Turned off before PRIMARY's time
// was taken, the newer CLIPBOARD is sent instead.
TEST(TXClipboardWindow, PrimaryTurnedOffMidConversationIsNeverSent)
{
  struct Case {
    int primaryAnswers; // PRIMARY's answers on their way when it is turned off
    std::vector<std::string> sent;
  };
  for (const Case& c : std::vector<Case>{{1, {"copied"}}, {2, {}}}) {
    SCOPED_TRACE(c.primaryAnswers);
    inChild([c] {
      Primed p(true);
      Peer other;
      SelectionOwner clipboard(other, atomClipboard(), "copied");
      SelectionOwner primary(p.peer, XA_PRIMARY, "selected");
      p.window->requestSelection(None, 0);
      ASSERT_TRUE(answeredUpTo(primary, c.primaryAnswers, {&clipboard}));
      p.owner.primary = false;
      converseWith({&primary, &clipboard});
      EXPECT_EQ(c.sent, p.owner.texts);
    });
  }
}

// A local text that is not the UTF-8 it claims reaches the server as valid
// UTF-8, nothing after the bad bytes lost.
TEST(TXClipboardWindow, InvalidUtf8FromAnOwnerIsMadeValid)
{
  inChild([] {
    Primed p;
    SelectionOwner local(p.peer, atomClipboard(), "abc\xff\xfe" "def");
    p.window->requestSelection(None, 0);
    converse(&local);
    EXPECT_EQ(std::vector<std::string>{"abc\xef\xbf\xbd\xef\xbf\xbd" "def"}, p.owner.texts);
  });
}

namespace {

struct Recorder : TXClipboardWindow::Callback {
  bool usePrimary() override { return true; }
  void cutTextChanged(int length, const char* text) override { texts.emplace_back(text, length); }
  std::vector<std::string> texts;
};

} // namespace

// The owner of PRIMARY died before answering the window's first question,
// so that conversation never ends by itself. Once its guard lapses, a text
// copied after start-up reaches the server at the next focus.
TEST(TXClipboardWindow, AFirstConversationWhoseOwnerDiedDoesNotSilenceTheNext)
{
  inChild([] {
    plat::TimerManager timers;
    auto dying = std::make_unique<Peer>();
    SelectionOwner stalled(*dying, XA_PRIMARY, "never answered");
    Recorder recorder;
    TXClipboardWindow window(&recorder);
    txtest::pump();
    ASSERT_EQ(0, stalled.requests);
    dying.reset();
    Peer other;
    SelectionOwner copied(other, atomClipboard(), "copied after start-up");
    // The user focuses the viewer again and again.
    bool sent = txtest::runUntil(
        [&] {
          copied.serve();
          if (!recorder.texts.empty()) return true;
          window.requestSelection(None, 0);
          return false;
        },
        20000);
    EXPECT_TRUE(sent);
    EXPECT_EQ(std::vector<std::string>{"copied after start-up"}, recorder.texts);
  });
}
