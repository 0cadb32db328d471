/*
 * Exercises the expert page's parameter editor: a filtered list of parameters, and one set of
 * detail widgets bound to the selected row. The tests set a filter, select a row and edit the
 * widget that fits the parameter's type, then compare the parameter, the list cell and the help
 * text. Widgets here do not report a text set by the program, so the helpers send the Changed
 * event themselves. Secrets pass through an optional codec, which the last test supplies.
 */
#include "lib2/mui/MuParamEditor.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuChoice.h"
#include "lib2/mui/MuFrame.h"
#include "lib2/mui/MuImage.h"
#include "lib2/mui/MuList.h"
#include "lib2/mui/MuStatic.h"
#include "tests/lib2/mui/ConfigDialogFixture.h"
#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

namespace {

  using namespace mui;

  using configtest::Dialog;

  const unsigned char bytes[] = {1, 2};
  // No count goes with this array, so the null entry marks its end.
  const char* const modes[] = {"Slow", "Fast", nullptr};

  class MuParamEditorTest : public fake::Test {
  protected:
    // All parameters below are constructed before this body runs, so conf is complete when the
    // section is built and shown.
    MuParamEditorTest() {
      d.setConfiguration(&conf);
      expert = new MuExpertSection(&d, "expert", "Expert");
      d.addSection(expert);
      d.show();
    }

    MuParamEditor& editor() { return expert->getEditor(); }
    std::vector<std::string> names() {
      std::vector<std::string> out;
      for (const plat::String& n : editor().visibleNames()) out.push_back(n.get());
      return out;
    }
    // Setting the text alone does not reach the editor; the event makes it list the parameters
    // again.
    void filterBy(const char* text) {
      editor().getFilter()->setText(text);
      editor().getFilter()->notify(editor().getFilter(), MuElement::Changed);
    }
    // Selects the parameter's row as the user does.
    void select(const char* name) {
      // Row 0 is the wanted parameter only if no earlier name passes the same filter. The filter
      // stays set afterwards, which is why the tests can go on reading the value from row 0.
      filterBy(name);
      MuList* list = editor().getList();
      list->setSelected(0);
      list->notify(list, MuElement::Changed);
    }
    // Gives an empty string while the frame is hidden or has no text, so a search in it fails
    // instead of following a null pointer.
    std::string help() {
      MuFrame* frame = editor().getPriorityInfo()->getFrame();
      MuElement* text = frame->findChild("split.textLayout.text");
      return frame->isShown() && text ? text->getLabel() : "";
    }
    void edit(MuEdit* e, const char* text) {
      e->setText(text);
      e->notify(e, MuElement::Changed);
    }

    plat::Configuration conf{"Working"};
    plat::BoolParameter logging{"Logging", "logs", false, false, &conf};
    plat::StringParameter logDir{"LogDir", "where", "/tmp", false, &conf};
    plat::IntParameter timeout{"Timeout", "seconds", 10, false, &conf, 0, 100};
    plat::EnumParameter mode{"Mode", "how", "Slow", modes, false, &conf};
    plat::StringParameter hidden{"_Hidden", "not listed", "", false, &conf};
    plat::StringParameter flagged{"Flagged", "advanced", "", true, &conf};
    plat::BinaryParameter blob{"Blob", "bytes", 2, bytes, &conf};
    plat::StringParameter password{"ProxyPassword", "secret", "", false, &conf, true};
    Dialog d;
    MuExpertSection* expert;
  };

  TEST_F(MuParamEditorTest, TheListLeavesOutHiddenFlaggedAndBinaryParametersAndFilters) {
    // The names come sorted, not in the order they were declared: Logging was declared first but
    // follows LogDir.
    EXPECT_EQ((std::vector<std::string>{"LogDir", "Logging", "Mode", "ProxyPassword", "Timeout"}),
              names());
    filterBy("LOG");
    EXPECT_EQ((std::vector<std::string>{"LogDir", "Logging"}), names());
    EXPECT_STREQ("False", editor().getList()->cellText(1, 2));
    filterBy("");
    EXPECT_EQ(5u, names().size());
    EXPECT_FALSE(editor().getReset()->isShown());
    EXPECT_FALSE(editor().getDescription()->isShown());
  }

  // After any change of the filter the details and the binding follow the
  // list: the selected parameter where it is still listed, else nothing,
  // and a value typed reaches no other parameter.
  TEST_F(MuParamEditorTest, TheDetailsAndTheBindingFollowTheListAcrossFilters) {
    struct Case {
      const char* filter;
      bool kept;
    };
    // With "Logging" one row is left at index 0, where LogDir was before. The selection must still
    // go, because it follows the parameter and not the row number.
    const Case cases[] = {{"LOG", true}, {"", true}, {"nothing", false}, {"Logging", false}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.filter);
      select("LogDir");
      filterBy(c.filter);
      int row = editor().getList()->getSelected();
      if (c.kept) {
        ASSERT_GE(row, 0);
        EXPECT_EQ("LogDir", names().at(row));
      } else {
        EXPECT_EQ(-1, row);
      }
      EXPECT_EQ(c.kept, editor().getText()->isShown());
      EXPECT_EQ(c.kept, editor().getDescription()->isShown());
      // Types into the field even when it is hidden: with no parameter selected the text must go
      // nowhere, so LogDir keeps "/tmp".
      edit(editor().getText(), "/typed");
      EXPECT_STREQ(c.kept ? "/typed" : "/tmp", logDir.getValueStr());
      EXPECT_FALSE(logging.getInt());
      logDir.unset(plat::PreferencePriority);
    }
  }

  TEST_F(MuParamEditorTest, BooleansReadTrueOrFalseAndWriteOneOrZero) {
    select("Logging");
    MuChoice* choice = editor().getChoice();
    EXPECT_TRUE(choice->isShown());
    EXPECT_STREQ("False", choice->getText());
    EXPECT_NE(std::string::npos, help().find("This parameter is set to its default value."));
    EXPECT_FALSE(fake::peer(editor().getReset())->enabled);
    // Entry 1 is True. The parameter stores "1", while the list cell shows the word.
    choice->setSelected(1);
    choice->notify(choice, MuElement::Changed);
    EXPECT_EQ(plat::PreferencePriority, logging.getPriority());
    EXPECT_STREQ("1", logging.getValueStr());
    EXPECT_STREQ("True", editor().getList()->cellText(0, 2));
    EXPECT_NE(std::string::npos, help().find("This parameter has been modified."));
    EXPECT_TRUE(fake::peer(editor().getReset())->enabled);
    // Reset removes the preference instead of writing the default as a new one, so the priority
    // falls back too and the button turns itself off.
    editor().getReset()->notify(editor().getReset(), MuElement::Activated);
    EXPECT_EQ(plat::DefaultPriority, logging.getPriority());
    EXPECT_NE(std::string::npos, help().find("This parameter is set to its default value."));
    EXPECT_FALSE(fake::peer(editor().getReset())->enabled);
  }

  TEST_F(MuParamEditorTest, ARefusedNumberKeepsTheValueAndPaintsTheField) {
    select("Timeout");
    auto* numeric = static_cast<fake::Edit*>(editor().getNumeric());
    EXPECT_TRUE(numeric->isShown());
    EXPECT_EQ("10", numeric->text);
    // Empty text is no number: the parameter keeps 10 and the field's green drops from 255 to 90.
    // With 42, inside 0 to 100, the value is taken and the colour restored.
    edit(numeric, "");
    EXPECT_EQ(10, timeout.getInt());
    EXPECT_EQ(255, numeric->background.red);
    EXPECT_EQ(90, numeric->background.green);
    edit(numeric, "42");
    EXPECT_EQ(42, timeout.getInt());
    EXPECT_EQ(255, numeric->background.green);
  }

  TEST_F(MuParamEditorTest, PolicyLocksTheEditorAndDisablesReset) {
    logDir.setParam("/var/log", plat::PolicyPriority);
    select("LogDir");
    EXPECT_TRUE(editor().getText()->isLocked());
    EXPECT_FALSE(fake::peer(editor().getReset())->enabled);
    EXPECT_NE(std::string::npos, help().find("controlled by your system administrator"));
    // A preference stored under a policy value does not free the parameter; it has to be selected
    // again for the details to be rebuilt.
    logDir.setParam("/home", plat::PreferencePriority);
    select("LogDir");
    EXPECT_NE(std::string::npos, help().find("administrator"));  // the overridden key reads the same
    EXPECT_FALSE(fake::peer(editor().getReset())->enabled);
    // The lock belongs to the parameter, not the editor: Mode has no policy value, so its chooser
    // is free.
    select("Mode");
    EXPECT_FALSE(editor().getChoice()->isLocked());
    EXPECT_STREQ("Slow", editor().getChoice()->getText());
  }

  TEST_F(MuParamEditorTest, SecretsShowHiddenAndAreTypedMasked) {
    password.setParam("stored-form", plat::PreferencePriority);
    select("ProxyPassword");
    EXPECT_STREQ("<hidden>", editor().getList()->cellText(0, 2));
    EXPECT_TRUE(editor().getSecret()->isShown());
    EXPECT_FALSE(editor().getText()->isShown());
    EXPECT_EQ(MuEdit::Password, editor().getSecret()->getType());
    // Searches the dump of the whole dialog, so the stored text may not turn up in any widget, not
    // just the list.
    EXPECT_EQ(std::string::npos, std::string(d.getDialog()->dumpState().str()).find("stored-form"));
    edit(editor().getSecret(), "other");
    EXPECT_STREQ("other", password.getValueStr());
    EXPECT_STREQ("<hidden>", editor().getList()->cellText(0, 2));
  }

  // An owner's stored form: the text behind a prefix.
  struct Sealed : MuParamEditor::SecretCodec {
    plat::String plainText(plat::ConfigParameter* p) override {
      plat::String value = p->getValueStr();
      // A std::string cannot be built from a null pointer, so a missing value becomes an empty
      // one.
      std::string stored = value.get() ? value.get() : "";
      // Seven is the length of "sealed:", so "sealed:first" gives "first". A value without the
      // prefix gives an empty text rather than the raw stored form.
      return plat::String(stored.compare(0, 7, "sealed:") == 0 ? stored.c_str() + 7 : "");
    }
    void storePlainText(plat::ConfigParameter* p, const char* text, int priority) override {
      p->setParam(("sealed:" + std::string(text)).c_str(), priority);
    }
  };

  TEST_F(MuParamEditorTest, AnOwnersCodecKeepsSecretsInItsStoredForm) {
    Sealed sealed;
    // Set before the row is selected, since selecting fills the secret field from plainText().
    editor().setSecretCodec(&sealed);
    password.setParam("sealed:first", plat::PreferencePriority);
    select("ProxyPassword");
    auto* secret = static_cast<fake::Edit*>(editor().getSecret());
    EXPECT_EQ("first", secret->text);
    edit(secret, "other");
    // The typed "other" went through storePlainText(), which added the prefix and kept the
    // priority it was given.
    EXPECT_STREQ("sealed:other", password.getValueStr());
    EXPECT_EQ(plat::PreferencePriority, password.getPriority());
    // What was typed is what is kept: not a refused value.
    EXPECT_EQ(255, secret->background.green);
    EXPECT_STREQ("<hidden>", editor().getList()->cellText(0, 2));
  }

}
