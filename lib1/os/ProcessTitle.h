#ifndef LIB1_OS_PROCESSTITLE_H
#define LIB1_OS_PROCESSTITLE_H

#include "lib1/plat/Exception.h"
#include "lib1/plat/WipedStringList.h"

// The title process lists show, written over the program's own argument
// area.
namespace os {

  // The first statement of main, before anything changes the arguments or
  // the environment: records how far the argument area reaches.
  void initProcessTitle(char** argv);
  // "<app>: <text>", or the text alone when the format begins with '-'.
  // Cut to the argument area, and to 15 bytes for the kernel's name.
  void setProcessTitle(const char* format, ...) PLAT_PRINTF(1, 2);
  // Turns a word of the program's own arguments (the argv main was given)
  // to dots, so that process lists no longer show it.
  void hideArgument(const char* word);
  // Turns every word of args (null-terminated) to dots and returns their
  // texts, for a start-up that learns only later which of them are secret.
  plat::WipedStringList hideArguments(const char* const* args);
  // Writes a word's own text back over its dots; nothing where it shows.
  void showArgument(const char* word, const char* text);

}

#endif
