#ifndef LIB1_OS_SHELLVAR_H
#define LIB1_OS_SHELLVAR_H

#include "lib1/plat/DString.h"

namespace rdr { class InStream; }

namespace os {

  // Reads one KEY=value line as shell-style files write them. Returns the
  // value (pointing into line, which then holds the key) or null when the
  // line has no '='. A double-quoted value loses its quotes and the
  // backslashes before $ ` " ' and \; a single-quoted one only its quotes.
  // Throws rdr::EndOfStream when no line is left.
  const char* readShellVar(rdr::InStream& is, plat::DString& line);

}

#endif
