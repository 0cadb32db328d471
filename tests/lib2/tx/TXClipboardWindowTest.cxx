// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "lib2/tx/TXClipboardWindow.h"

#include "lib1/plat/Configuration.h"
#include "lib1/plat/TimerManager.h"
#include "lib2/tx/TXUtil.h"
#include "tests/lib2/tx/ToolkitFixture.h"
#include "tests/support/LogCapture.h"

#include <X11/Xatom.h>

#include <functional>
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

  // The server's text: published as the selections (AcceptClipboard on)
  // or only noted.
  void serverText(const std::string& text, bool published) {
    if (published)
      window->setSelectionText(static_cast<int>(text.size()), text.data());
    else
      window->serverTextArrived(static_cast<int>(text.size()), text.data());
  }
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
    window.requestSelection();
    converse(&later);
    EXPECT_EQ(owner.texts, (std::vector<std::string>{"Gr\xC3\xBC\xC3\x9F" "e"}));

    // Nothing newer since: the selections are old.
    LogCapture capture("TXClipboardWindow");
    window.requestSelection();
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
    p.window->requestSelection();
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
    p.window->requestSelection();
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
    p.window->requestSelection();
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
      p.window->requestSelection();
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
    window.requestSelection();
    converse(&clipboard);
    EXPECT_EQ(owner.texts, (std::vector<std::string>{"cut \xC3\xA9"}));
  });
}

// A second request while a conversation runs starts no second one beside
// it: it is served once the first has ended.
TEST(TXClipboardWindow, SecondRequestDuringConversationWaitsForIt)
{
  inChild([] {
    Primed p;
    SelectionOwner clipboard(p.peer, atomClipboard(), "x");
    p.window->requestSelection();
    p.window->requestSelection();
    txtest::pump();
    clipboard.serve();
    EXPECT_EQ(clipboard.requests, 1);
    converse(&clipboard);
    EXPECT_EQ(p.owner.texts, std::vector<std::string>{"x"});
    // Its time, targets and text, then its time again.
    EXPECT_EQ(clipboard.requests, 4);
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
    window.requestSelection();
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
      p.window->requestSelection();
      converse(&clipboard);
      EXPECT_EQ(p.owner.texts, c.taken ? std::vector<std::string>{text} : std::vector<std::string>{});
      // The conversation has ended: the next request is answered.
      SelectionOwner small(p.peer, atomClipboard(), "small");
      p.window->requestSelection();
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
// is older than the server's, and is not sent. Published, the selection is
// the window's own now, and the local text does not take the place of the
// server's there either.
TEST(TXClipboardWindow, ALocalTextOvertakenByTheServersTextIsDropped)
{
  for (bool primary : {false, true})
    for (bool published : {true, false}) {
      SCOPED_TRACE(std::string(primary ? "PRIMARY, " : "CLIPBOARD, ") + (published ? "published" : "noted"));
      inChild([primary, published] {
        Primed p(primary);
        Atom selection = primary ? XA_PRIMARY : atomClipboard();
        SelectionOwner local(p.peer, selection, "copied before");
        p.window->requestSelection();
        // Its time and its targets answered; the text is asked for next.
        ASSERT_TRUE(answeredUpTo(local, 2));
        txtest::pump();
        std::string server = "server text";
        p.serverText(server, published);
        converse(&local);
        EXPECT_EQ(3, local.requests);
        EXPECT_TRUE(p.owner.texts.empty());
        if (published)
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
      p.window->requestSelection();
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
    p.window->requestSelection();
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
          window.requestSelection();
          return false;
        },
        20000);
    EXPECT_TRUE(sent);
    EXPECT_EQ(std::vector<std::string>{"copied after start-up"}, recorder.texts);
  });
}

namespace {

// Answers TIMESTAMP with items of that type and format in place of one
// time, as careless or hostile owners do.
std::function<bool(XSelectionRequestEvent&)> timeAs(Peer& peer, const char* type, int format,
                                                    std::vector<long> items)
{
  return [&peer, type, format, items](XSelectionRequestEvent& request) {
    std::vector<char> bytes(items.begin(), items.end());
    std::vector<short> shorts(items.begin(), items.end());
    const void* data = format == 8 ? static_cast<const void*>(bytes.data())
                     : format == 16 ? static_cast<const void*>(shorts.data())
                                    : static_cast<const void*>(items.data());
    XChangeProperty(peer.display, request.requestor, request.property, peer.atom(type), format,
                    PropModeReplace, static_cast<const unsigned char*>(data),
                    static_cast<int>(items.size()));
    return true;
  };
}

std::vector<long> itemsOf(const std::string& text)
{
  return std::vector<long>(text.begin(), text.end());
}

// How an owner answers TIMESTAMP when it tells no usable time.
struct Untimed {
  const char* how;
  std::function<std::function<bool(XSelectionRequestEvent&)>(Peer&, const std::string& text)> answer;
};

// The command-line copy tool answers with its text; another owner may not
// answer at all.
const Untimed asTheCopyTool{"its text, as the copy tool answers", [](Peer& peer, const std::string& text) {
  return timeAs(peer, "UTF8_STRING", 8, itemsOf(text));
}};
const Untimed notAtAll{"no answer at all", [](Peer&, const std::string&) {
  return [](XSelectionRequestEvent&) { return false; };
}};

// A program copying text, to CLIPBOARD unless told, that tells no time.
struct Copy {
  Copy(Peer& peer, const std::string& text, const Untimed& untimed, Atom selection = atomClipboard())
    : owner(peer, selection, text)
  {
    owner.answerTime = untimed.answer(peer, text);
  }
  SelectionOwner owner;
};

// The user focuses the viewer: the window looks at the selections while
// their owners answer, until copy's owner has been asked its time, its
// targets and its text, and whatever the window asks next is answered.
void focusWith(TXClipboardWindow& window, SelectionOwner& copy,
               const std::vector<SelectionOwner*>& others = {})
{
  int before = copy.requests;
  // The focus comes after what the display told before it.
  txtest::pump();
  window.requestSelection();
  auto serveAll = [&] {
    copy.serve();
    for (SelectionOwner* o : others)
      o->serve();
  };
  ASSERT_TRUE(txtest::runUntil([&] {
    serveAll();
    return copy.requests == before + 3;
  }));
  for (int i = 0; i < 8; i++) {
    txtest::pump();
    serveAll();
  }
  txtest::pump();
}

} // namespace

// A program that tells no time copies to CLIPBOARD, while nobody owns
// PRIMARY or while an older PRIMARY that told one was sent: its text goes,
// once, whatever SendPrimary says; a new text of the same length goes too,
// the same text copied again by another program does not.
TEST(TXClipboardWindow, ACopyThatTellsNoTimeIsSentOnce)
{
  for (const Untimed* untimed : {&asTheCopyTool, &notAtAll})
    for (bool olderPrimary : {false, true})
      for (bool sendPrimary : {true, false}) {
        SCOPED_TRACE(std::string(untimed->how) + (olderPrimary ? ", older PRIMARY" : ", no PRIMARY") +
                     (sendPrimary ? ", SendPrimary" : ", no SendPrimary"));
        inChild([&] {
          Primed p(sendPrimary);
          std::vector<std::string> expected;
          Peer terminal;
          std::unique_ptr<SelectionOwner> selected;
          if (olderPrimary) {
            selected.reset(new SelectionOwner(terminal, XA_PRIMARY, "selected"));
            p.window->requestSelection();
            converse(selected.get());
            if (sendPrimary) expected.push_back("selected");
            EXPECT_EQ(expected, p.owner.texts);
          }
          std::vector<SelectionOwner*> others;
          if (selected) others.push_back(selected.get());

          Peer tool;
          Copy first(tool, "pw-1", *untimed);
          focusWith(*p.window, first.owner, others);
          expected.push_back("pw-1");
          EXPECT_EQ(expected, p.owner.texts);
          // Nothing new.
          focusWith(*p.window, first.owner, others);
          EXPECT_EQ(expected, p.owner.texts);

          // The same program copies another text of the same length.
          Copy second(tool, "pw-2", *untimed);
          focusWith(*p.window, second.owner, others);
          expected.push_back("pw-2");
          EXPECT_EQ(expected, p.owner.texts);

          // Another program copies the same text.
          Peer otherTool;
          Copy again(otherTool, "pw-2", *untimed);
          focusWith(*p.window, again.owner, others);
          EXPECT_EQ(expected, p.owner.texts);
        });
      }
}

// Answers to TIMESTAMP that are not one time, as a careless or hostile
// owner gives them: the copy is sent once, a new one too, and a program
// that tells its time later is not held back.
TEST(TXClipboardWindow, AnyAnswerThatIsNotOneTimeCountsAsNone)
{
  struct Case {
    const char* how;
    std::function<bool(XSelectionRequestEvent&)> (*answer)(Peer&);
  };
  const Case cases[] = {
    {"refused", [](Peer&) -> std::function<bool(XSelectionRequestEvent&)> {
       return [](XSelectionRequestEvent& r) { r.property = None; return true; };
     }},
    {"empty", [](Peer& peer) { return timeAs(peer, "INTEGER", 32, {}); }},
    {"zero", [](Peer& peer) { return timeAs(peer, "INTEGER", 32, {0}); }},
    {"two 16-bit halves", [](Peer& peer) { return timeAs(peer, "INTEGER", 16, {1, 1}); }},
    {"two 32-bit times", [](Peer& peer) { return timeAs(peer, "INTEGER", 32, {1, 1}); }},
    {"its targets", [](Peer& peer) { return timeAs(peer, "ATOM", 32, {long(peer.atom("UTF8_STRING"))}); }},
    {"a time still to come", [](Peer& peer) { return timeAs(peer, "INTEGER", 32, {0xffffffffL}); }},
    {"more than the window reads", [](Peer& peer) {
       return timeAs(peer, "UTF8_STRING", 8, std::vector<long>(300000, 'x'));
     }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    inChild([&] {
      Primed p(true);
      Peer tool;
      SelectionOwner first(tool, atomClipboard(), "pw-1");
      first.answerTime = c.answer(tool);
      focusWith(*p.window, first);
      focusWith(*p.window, first);
      SelectionOwner second(tool, atomClipboard(), "pw-2");
      second.answerTime = c.answer(tool);
      focusWith(*p.window, second);
      EXPECT_EQ((std::vector<std::string>{"pw-1", "pw-2"}), p.owner.texts);

      Peer editor;
      SelectionOwner timed(editor, atomClipboard(), "told its time");
      p.window->requestSelection();
      converse(&timed);
      EXPECT_EQ("told its time", p.owner.texts.back());
    });
  }
}

// What a copy without a time held is not sent again once a newer
// selection went: only a new copy sends it. A copy without a time and a
// newer selection at the same focus: the copy goes, made on purpose, and
// the selection is not sent later.
TEST(TXClipboardWindow, ACopyThatTellsNoTimeIsNotSentAgainAfterANewerSelection)
{
  inChild([] {
    Primed p(true);
    Peer tool;
    Copy copy(tool, "pw-1", asTheCopyTool);
    focusWith(*p.window, copy.owner);
    Peer terminal;
    SelectionOwner selected(terminal, XA_PRIMARY, "selected");
    focusWith(*p.window, copy.owner, {&selected});
    focusWith(*p.window, copy.owner, {&selected});
    EXPECT_EQ((std::vector<std::string>{"pw-1", "selected"}), p.owner.texts);

    Peer toolAgain;
    Copy again(toolAgain, "pw-1", asTheCopyTool);
    focusWith(*p.window, again.owner, {&selected});
    EXPECT_EQ((std::vector<std::string>{"pw-1", "selected", "pw-1"}), p.owner.texts);

    SelectionOwner selectedLater(terminal, XA_PRIMARY, "selected later");
    Copy another(toolAgain, "pw-3", asTheCopyTool);
    focusWith(*p.window, another.owner, {&selectedLater});
    focusWith(*p.window, another.owner, {&selectedLater});
    EXPECT_EQ((std::vector<std::string>{"pw-1", "selected", "pw-1", "pw-3"}), p.owner.texts);
  });
}

// The owner answers TIMESTAMP with its text, then goes before it is asked
// for the text: nothing is sent, and the next copy is.
TEST(TXClipboardWindow, AnOwnerGoneBeforeItsTextIsReadGivesNothing)
{
  inChild([] {
    Primed p(true);
    auto tool = std::make_unique<Peer>();
    auto gone = std::make_unique<Copy>(*tool, "pw-1", asTheCopyTool);
    p.window->requestSelection();
    ASSERT_TRUE(answeredUpTo(gone->owner, 1));
    gone.reset();
    tool.reset();
    converse(nullptr);
    EXPECT_TRUE(p.owner.texts.empty());

    Peer next;
    Copy copy(next, "pw-2", asTheCopyTool);
    focusWith(*p.window, copy.owner);
    EXPECT_EQ(std::vector<std::string>{"pw-2"}, p.owner.texts);
  });
}

// A program holds PRIMARY and answers nothing: the copy on CLIPBOARD still
// goes, once the window stops waiting for it.
TEST(TXClipboardWindow, AnOwnerThatNeverAnswersHoldsNoCopyBack)
{
  inChild([] {
    Primed p(true);
    Peer hung;
    SelectionOwner silent(hung, XA_PRIMARY, "never answered");
    Peer tool;
    Copy copy(tool, "pw-1", asTheCopyTool);
    focusWith(*p.window, copy.owner);
    EXPECT_EQ(std::vector<std::string>{"pw-1"}, p.owner.texts);
  });
}

// A copy without a time and a selection made at different times before
// one focus, in either order: the newer goes, and the older does not
// follow at the next focus. The X server's record of when each changed
// hands dates the copy.
TEST(TXClipboardWindow, TheNewerOfACopyWithoutATimeAndASelectionGoes)
{
  struct Case {
    const char* name;
    bool copyFirst, selectionTimed;
  };
  const Case cases[] = {
    {"copy, then a selection telling its time", true, true},
    {"copy, then a selection telling none", true, false},
    {"a selection telling its time, then copy", false, true},
    {"a selection telling none, then copy", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    inChild([&] {
      Primed p(true);
      Peer tool, terminal;
      std::unique_ptr<Copy> copy;
      std::unique_ptr<SelectionOwner> selected;
      auto select = [&] {
        selected.reset(new SelectionOwner(terminal, XA_PRIMARY, "selected"));
        if (!c.selectionTimed) selected->answerTime = asTheCopyTool.answer(terminal, "selected");
      };
      if (!c.copyFirst) select();
      copy.reset(new Copy(tool, "copied", asTheCopyTool));
      if (c.copyFirst) select();
      focusWith(*p.window, copy->owner, {selected.get()});
      focusWith(*p.window, copy->owner, {selected.get()});
      EXPECT_EQ(std::vector<std::string>{c.copyFirst ? "selected" : "copied"}, p.owner.texts);
    });
  }
}

// PRIMARY was selected, by a program telling no time, while SendPrimary
// was off, and a copy followed. Turned on, SendPrimary sends no older
// PRIMARY over the copy; a newer one goes.
TEST(TXClipboardWindow, SendPrimaryTurnedOnSendsOnlyANewerPrimary)
{
  inChild([] {
    Primed p(false);
    Peer terminal, tool;
    Copy selected(terminal, "selected", asTheCopyTool, XA_PRIMARY);
    Copy copy(tool, "copied", asTheCopyTool);
    focusWith(*p.window, copy.owner, {&selected.owner});
    EXPECT_EQ(std::vector<std::string>{"copied"}, p.owner.texts);

    p.owner.primary = true;
    focusWith(*p.window, copy.owner, {&selected.owner});
    EXPECT_EQ(std::vector<std::string>{"copied"}, p.owner.texts);

    Copy later(terminal, "selected later", asTheCopyTool, XA_PRIMARY);
    focusWith(*p.window, copy.owner, {&later.owner});
    EXPECT_EQ((std::vector<std::string>{"copied", "selected later"}), p.owner.texts);
  });
}

// The server's text comes between two copies of one text by the same
// program, which the X server may give the same window as before: the
// second copy is the newest local text, and goes. The server's text is
// published when the viewer has the focus, and only noted when not; a copy
// made before it is older than it and does not go.
TEST(TXClipboardWindow, TheSameTextCopiedAgainAfterTheServersTextGoes)
{
  for (bool published : {true, false}) {
    SCOPED_TRACE(published ? "published" : "noted");
    inChild([published] {
      Primed p(true);
      Peer tool, otherTool;
      std::unique_ptr<Copy> copy(new Copy(tool, "pw-1", asTheCopyTool));
      focusWith(*p.window, copy->owner);
      ASSERT_EQ(std::vector<std::string>{"pw-1"}, p.owner.texts);

      std::unique_ptr<Copy> older;
      std::string server = "server text";
      if (published) {
        p.serverText(server, true);
        converse(&copy->owner);
      } else {
        older.reset(new Copy(otherTool, "copied before", asTheCopyTool));
        p.serverText(server, false);
        focusWith(*p.window, older->owner);
        EXPECT_EQ(std::vector<std::string>{"pw-1"}, p.owner.texts);
      }

      copy.reset(new Copy(tool, "pw-1", asTheCopyTool));
      focusWith(*p.window, copy->owner);
      EXPECT_EQ((std::vector<std::string>{"pw-1", "pw-1"}), p.owner.texts);
    });
  }
}

// The user comes back to the viewer while it still looks at the
// selections, having selected text elsewhere meanwhile: that text goes
// once the look ends.
TEST(TXClipboardWindow, AFocusWhileLookingLooksAgain)
{
  inChild([] {
    Peer peer;
    SelectionOwner slow(peer, atomClipboard(), "copied before");
    Primed p(true);
    converse(&slow);
    p.window->requestSelection();
    ASSERT_TRUE(answeredUpTo(slow, slow.requests + 1));
    Peer terminal;
    SelectionOwner selected(terminal, XA_PRIMARY, "selected meanwhile");
    p.window->requestSelection();
    converseWith({&slow, &selected});
    EXPECT_EQ(std::vector<std::string>{"selected meanwhile"}, p.owner.texts);
  });
}

// PRIMARY's owner told no time; before it gives its targets it goes, or
// another program takes PRIMARY. The window does not wait out its answer:
// the copy on CLIPBOARD goes at once, and a new PRIMARY at the next focus.
TEST(TXClipboardWindow, AnOwnerGoneOrReplacedWhileAskedIsNotWaitedFor)
{
  for (bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "gone");
    inChild([replaced] {
      Primed p(true);
      auto hungPeer = std::make_unique<Peer>();
      auto hung = std::make_unique<Copy>(*hungPeer, "never read", asTheCopyTool, XA_PRIMARY);
      Peer tool, terminal;
      Copy copy(tool, "copied", asTheCopyTool);
      LogCapture capture("TXClipboardWindow");
      p.window->requestSelection();
      ASSERT_TRUE(answeredUpTo(hung->owner, 1));
      txtest::pump();
      std::unique_ptr<SelectionOwner> later;
      if (replaced)
        later.reset(new SelectionOwner(terminal, XA_PRIMARY, "selected later"));
      else {
        hung.reset();
        hungPeer.reset();
      }
      ASSERT_TRUE(txtest::runUntil([&] {
        copy.owner.serve();
        return !p.owner.texts.empty();
      }));
      EXPECT_EQ(0, capture.count("no answer from the PRIMARY selection's owner"));
      if (later) focusWith(*p.window, copy.owner, {later.get()});
      std::vector<std::string> expected{"copied"};
      if (replaced) expected.push_back("selected later");
      EXPECT_EQ(expected, p.owner.texts);
    });
  }
}

// The program holding PRIMARY tells a time later than when it took PRIMARY,
// though not one still to come: that is no time, and the copy made since it
// took PRIMARY goes.
TEST(TXClipboardWindow, ATimeLaterThanTheSelectionChangedHandsIsNone)
{
  inChild([] {
    Primed p(true);
    Peer terminal, editor;
    SelectionOwner selected(terminal, XA_PRIMARY, "selected");
    SelectionOwner copy(editor, atomClipboard(), "copied");
    selected.answerTime = timeAs(terminal, "INTEGER", 32, {long(editor.nextTime())});
    txtest::pump();
    p.window->requestSelection();
    converseWith({&selected, &copy});
    EXPECT_EQ(std::vector<std::string>{"copied"}, p.owner.texts);
  });
}

// PRIMARY's large text is still coming in parts, which the window drains,
// when a program of an older kind, telling no time and offering no
// targets, gives the text it holds on CLIPBOARD: that text is not taken
// for a part, and goes; the parts are drained to their end.
TEST(TXClipboardWindow, ATextInPartsTakesNoOtherAnswerForAPart)
{
  inChild([] {
    Primed p(true);
    auto refuse = [](XSelectionRequestEvent& r) { r.property = None; return true; };
    Peer terminal, older;
    SelectionOwner large(terminal, XA_PRIMARY, "");
    large.sendIncr({"first part", "second part"});
    large.answerTime = refuse;
    SelectionOwner old(older, atomClipboard(), "copied", false);
    old.offerTargets = false;
    old.answerTime = refuse;
    txtest::pump();
    p.window->requestSelection();
    // Its time, its targets and the start of its text in parts.
    ASSERT_TRUE(answeredUpTo(large, 3));
    converse(&old);
    converseWith({&large, &old}, 16);
    EXPECT_EQ(std::vector<std::string>{"copied"}, p.owner.texts);
    EXPECT_TRUE(large.incrDone);
  });
}

// The server's text comes while a copy that tells no time is being read,
// after its time or its targets were asked: the copy is older than the
// server's text and goes neither then nor at the next focus; the same text
// copied again does.
TEST(TXClipboardWindow, ACopyWithoutATimeOvertakenByTheServersTextIsDropped)
{
  for (int answers : {1, 2})
    for (bool published : {false, true}) {
      SCOPED_TRACE(std::to_string(answers) + (published ? " answers, published" : " answers, noted"));
      inChild([answers, published] {
        Primed p(true);
        Peer tool;
        Copy first(tool, "pw-1", asTheCopyTool);
        p.window->requestSelection();
        ASSERT_TRUE(answeredUpTo(first.owner, answers));
        txtest::pump();
        std::string server = "server text";
        p.serverText(server, published);
        converse(&first.owner);
        EXPECT_TRUE(p.owner.texts.empty());
        // Published, the window holds CLIPBOARD, and nobody else is asked.
        if (!published) focusWith(*p.window, first.owner);
        EXPECT_TRUE(p.owner.texts.empty());
        Copy again(tool, "pw-1", asTheCopyTool);
        focusWith(*p.window, again.owner);
        EXPECT_EQ(std::vector<std::string>{"pw-1"}, p.owner.texts);
      });
    }
}
