/*
 * Checks the translated texts that the dialogs use, through the global translation lookup. One
 * test counts the registered texts by language; the other switches the language row by row and
 * compares a few of them. A language without texts, such as "xx", gets the English ones.
 */
#include "lib2/ui/MessageCatalogue.h"

#include "lib1/loc/Localize.h"
#include "lib1/loc/unix/LocaleSetter.h"
#include "tests/support/MessageTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

  TEST(UiMessageCatalogue, FourLanguagesOfEveryKeyRegisteredOnce) {
    // Two further catalogues must not add their texts again: the count stays at 30 for each
    // language.
    ui::MessageCatalogue again, andAgain;
    std::map<std::string, size_t> expected{{"de", 30}, {"en", 30}, {"es", 30}, {"fr", 30}};
    EXPECT_EQ(expected, zortest::registeredTexts("ui_"));
  }

  TEST(UiMessageCatalogue, ButtonsAndTitleFormats) {
    struct Case {
      const char* language;
      const char* ok;
      const char* about;
    } cases[] = {
      {"en", "OK", "%S - About"},
      {"de", "OK", "%S - Info"},
      {"es", "Aceptar", "%S: Acerca de"},
      {"fr", "OK", "%S - À propos"},
      {"xx", "OK", "%S - About"},
    };
    for (const Case& c : cases) {
      loc::LocaleSetter setter(c.language);
      EXPECT_STREQ(c.ok, LOC_TRANSLATE("ui_button_ok")) << c.language;
      EXPECT_STREQ(c.about, LOC_TRANSLATE_RAW("ui_aboutdialog_title_fmt")) << c.language;
      EXPECT_NE(nullptr, strchr(LOC_TRANSLATE("ui_getfileorfolderdialog_entire_folder"), '&'));
      EXPECT_NE(nullptr, strstr(LOC_TRANSLATE_RAW("ui_getfileorfolderdialog_send_confirm"), "%S"));
      EXPECT_NE(nullptr, strstr(LOC_TRANSLATE_RAW("ui_dirbrowser_cannot_list"), "%S")) << c.language;
    }
    loc::LocaleSetter none("xx");
    // An unknown key comes back as its own text, not as null.
    EXPECT_STREQ("ui_no_such_key", LOC_TRANSLATE("ui_no_such_key"));
  }

}
