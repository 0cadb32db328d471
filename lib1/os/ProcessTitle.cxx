#include "lib1/os/ProcessTitle.h"

#include "lib1/os/AppInfo.h"
#include "lib1/plat/DString.h"

#include <cstdarg>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

  char* areaStart = nullptr;
  size_t areaLength = 0;
  char** secondArg = nullptr;

  // Walks texts that follow one another without a gap from next on.
  void extendArea(char** texts, char*& next) {
    for (int i = 0; texts[i] && texts[i] == next; i++) {
      size_t length = strlen(texts[i]) + 1;
      areaLength += length;
      next += length;
    }
  }

  // The environment's texts may lie in the area about to be overwritten.
  // The copies stay owned here for the process's life, as the environment
  // must; a later setenv only swaps entries of the array.
  std::vector<plat::String> environmentTexts;
  std::vector<char*> environmentArray;

  void moveEnvironment() {
    if (!environmentArray.empty()) return;
    for (char** e = environ; e && *e; e++) environmentTexts.emplace_back(*e);
    for (plat::String& text : environmentTexts) environmentArray.push_back(text.buf());
    environmentArray.push_back(nullptr);
    environ = environmentArray.data();
  }

}

namespace os {

  void initProcessTitle(char** argv) {
    areaStart = nullptr;
    areaLength = 0;
    secondArg = nullptr;
    if (!argv || !argv[0]) return;
    areaStart = argv[0];
    char* next = argv[0];
    extendArea(argv, next);
    if (argv[1] && areaLength > 0) secondArg = &argv[1];
    if (environ) extendArea(environ, next);
  }

  void setProcessTitle(const char* format, ...) {
    plat::DString title;
    va_list ap;
    va_start(ap, format);
    if (format[0] == '-') {
      title.vappendFormat(format + 1, ap);
    } else {
      title.appendFormat("%s: ", AppInfo::app());
      title.vappendFormat(format, ap);
    }
    va_end(ap);
    if (!areaStart || areaLength == 0) return;

    moveEnvironment();
    if (secondArg) *secondArg = nullptr;
    size_t n = strlen(title.str());
    if (n > areaLength - 1) n = areaLength - 1;
    memcpy(areaStart, title.str(), n);
    memset(areaStart + n, 0, areaLength - n);

    char name[16];
    strncpy(name, title.str(), 15);
    name[15] = '\0';
    prctl(PR_SET_NAME, name, 0, 0, 0);
  }

  void hideArgument(const char* word) {
    // The argument area belongs to the process and is writable; only the
    // pointers were handed on as const.
    memset(const_cast<char*>(word), '.', strlen(word));
  }

  plat::WipedStringList hideArguments(const char* const* args) {
    plat::WipedStringList texts;
    for (const char* const* word = args; *word; word++) {
      texts.emplace_back(*word);
      hideArgument(*word);
    }
    return texts;
  }

  void showArgument(const char* word, const char* text) {
    // Only ever a word's own text over its own dots: the same length. A
    // word that shows its text already is not written.
    size_t length = strlen(word);
    PLAT_ASSERT(strlen(text) == length);
    if (memcmp(word, text, length) != 0) memcpy(const_cast<char*>(word), text, length);
  }

}
