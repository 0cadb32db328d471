/*
 * Splits one KEY=value line in place, so the key and the returned value share line's buffer and
 * the value lasts only as long as that buffer is left alone.
 */
#include "lib1/os/ShellVar.h"

#include "lib1/rdr/InStream.h"

#include <cstring>

namespace {

  // Strips the opening quote and a closing one at the very end.
  char* unquote(char* value, char quote) {
    value++;
    size_t length = strlen(value);
    if (length > 0 && value[length - 1] == quote) value[length - 1] = '\0';
    return value;
  }

}

namespace os {

  const char* readShellVar(rdr::InStream& is, plat::DString& line) {
    is.readLineMax(line, 0);
    char* text = line.buf();
    char* eq = text ? strchr(text, '=') : nullptr;
    if (!eq) return nullptr;
    *eq = '\0';
    char* value = eq + 1;
    if (value[0] == '\'') {
      value = unquote(value, '\'');
    } else if (value[0] == '"') {
      value = unquote(value, '"');
      // Unescaping can overwrite its own input because out never passes in: a\$b becomes a$b.
      char* out = value;
      for (const char* in = value; *in; in++) {
        if (in[0] == '\\' && in[1] && strchr("$`\"'\\", in[1])) in++;
        *out++ = *in;
      }
      *out = '\0';
    }
    line.resync();
    return value;
  }

}
