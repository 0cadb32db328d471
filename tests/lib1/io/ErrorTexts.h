#ifndef TESTS_LIB1_IO_ERRORTEXTS_H
#define TESTS_LIB1_IO_ERRORTEXTS_H

#include "lib1/plat/Exception.h"
#include "lib1/plat/String.h"

#include <gtest/gtest.h>

#include <initializer_list>

// One system error and the user text expected for it; null where the
// error has no text of its own.
struct ErrorTextCase {
  int error;
  const char* text;
};

// Checks a class's errorText(exception) against the cases, each raised by op.
template <typename ErrorText>
void expectErrorTexts(ErrorText errorText, const char* op, std::initializer_list<ErrorTextCase> cases) {
  for (const ErrorTextCase& c : cases) {
    plat::String text = errorText(plat::SystemException(op, c.error));
    if (c.text)
      EXPECT_STREQ(c.text, text.get()) << c.error;
    else
      EXPECT_TRUE(text.isNull()) << c.error;
  }
}

#endif
