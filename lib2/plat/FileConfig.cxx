/*
 * Reads and writes configuration text, one name=value entry per line with backslash escapes.
 * Reading goes through forEachLine() and readLine(), which unescapes a line and splits it, and
 * hands each pair either to a Configuration or to a ConfigEntries map. An edit loads the whole
 * file into such a map, changes it and writes it back through writeEntries(). Output goes through
 * a TransactedFile that has to be committed once the stream on it is flushed.
 */
#include "lib2/plat/FileConfig.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/TransactedFile.h"
#include "lib1/rdr/Exception.h"
#include "lib1/rdr/FileInStream.h"
#include "lib1/rdr/FileOutStream.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

  plat::LogWriter vlog("FileConfig");

  // The escape of a byte, or null when it is written as it is.
  const char* escapeOf(char c) {
    switch (c) {
      case '\\': return "\\\\";
      case '\n': return "\\n";
      case '\r': return "\\r";
      default: return nullptr;
    }
  }

  // Passes the text to put() in pieces: stretches that need no escape, and the two-character
  // escapes between them. For an a, a line feed and a b, put() gets the a, then a backslash with
  // n, then the b. A stretch may be empty, as when the text starts with a line feed, so put() must
  // accept a length of 0.
  template <typename Put>
  void escapeTo(const char* text, Put put) {
    const char* run = text;
    for (const char* p = text; *p; p++) {
      const char* e = escapeOf(*p);
      if (!e) continue;
      put(run, static_cast<size_t>(p - run));
      put(e, 2);
      run = p + 1;
    }
    put(run, strlen(run));
  }

  // Just a file that does not exist may count as empty. Any other failure has to reach the caller,
  // or an edit would replace a file it could not read.
  bool isMissing(const plat::SystemException& e) { return e.error == ENOENT; }

  void setEntryValue(plat::ConfigEntries& entries, const char* name, const char* value) {
    auto it = entries.find(name);
    // A found entry gets a new value but keeps its name as first spelt: setting "port" where the
    // map holds "Port" leaves "Port".
    if (it != entries.end()) it->second = plat::String(value);
    else entries.emplace(plat::String(name), plat::String(value));
  }

  // Calls use(name, value or null) for each line of the file.
  template <typename Use>
  void forEachLine(const char* path, Use use) {
    rdr::FileInStream is(path);
    // One buffer serves all lines, so the name and value given to use() are good only during that
    // call.
    plat::DString line;
    for (;;) {
      const char* value;
      try {
        value = plat::FileConfig::readLine(is, line);
      } catch (rdr::EndOfStream&) {
        return;
      } catch (rdr::EndOfMsg&) {
        return;
      }
      use(line.str(), value);
    }
  }

}

namespace plat {

  void FileConfig::unescape(char* line) {
    const char* src = line;
    while (*src && isspace(static_cast<unsigned char>(*src))) src++;
    char* dst = line;
    // Marks the end of the text to keep: just past the last character that is escaped or not white
    // space. Two spaces, an a, an escaped line feed and two more spaces give the a and the line
    // feed, as the terminator lands at offset 2. Working in place is possible because dst cannot
    // overtake src.
    char* keepEnd = line;
    while (*src) {
      char c = *src++;
      if (c == '\\') {
        unsigned char code = static_cast<unsigned char>(*src);
        // A backslash at the very end gives code 0 and throws, before src could step past the
        // terminator.
        switch (code) {
          case '\\': c = '\\'; break;
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          default: throw ExceptionFmt("bad escape code 0x%02x", code);
        }
        src++;
        *dst++ = c;
        keepEnd = dst;
      } else {
        *dst++ = c;
        if (!isspace(static_cast<unsigned char>(c))) keepEnd = dst;
      }
    }
    *keepEnd = '\0';
  }

  const char* FileConfig::readLine(rdr::InStream& is, DString& buffer) {
    is.readLineMax(buffer, 0);
    if (!buffer.buf()) return nullptr;
    unescape(buffer.buf());
    // Unescaping may have shortened the text behind the buffer's back, so its length is brought up
    // to date.
    buffer.resync();
    // Trimming has dealt with the ends of the whole line, so blanks beside the '=' stay: "a = b"
    // gives the name "a " and the value " b".
    char* eq = strchr(buffer.buf(), '=');
    if (!eq) return nullptr;
    *eq = '\0';
    return eq + 1;
  }

  void FileConfig::read(Configuration* conf, const char* path, int priority) {
    vlog.info("Reading %s Configuration from %s", conf->getName(), path);
    forEachLine(path, [&](const char* name, const char* value) { conf->set(name, value, priority); });
  }

  void FileConfig::save(const Configuration* conf, const char* path) {
    vlog.info("Attempting to save %s Configuration to %s", conf->getName(), path);
    TransactedFile out(path, true, false);
    {
      rdr::FileOutStream os(out.file().get(), false);
      Configuration::Iterator it(conf, true);
      while (ConfigParameter* p = it.next()) {
        if (p->getName()[0] == '_') continue;
        writeLine(os, p->getName(), p->getValueStr());
      }
      // The stream is flushed and destroyed before commit(), so no bytes are still waiting in it
      // when the file is committed.
      os.flush();
    }
    out.commit();
  }

  void FileConfig::setEntry(const char* path, const char* name, const char* value, bool isPrivate) {
    ConfigEntries entries;
    try {
      // No aliases are passed, so a line that names an alias is kept under that name.
      readEntries(path, entries, nullptr);
    } catch (const SystemException& e) {
      if (!isMissing(e)) throw;
    }
    setEntryValue(entries, name, value);
    writeEntries(path, entries, isPrivate);
  }

  void FileConfig::removeEntry(const char* path, const char* name, bool isPrivate) {
    ConfigEntries entries;
    try {
      readEntries(path, entries, nullptr);
    } catch (const SystemException& e) {
      if (isMissing(e)) return;
      throw;
    }
    auto it = entries.find(name);
    if (it != entries.end()) entries.erase(it);
    // The file is rewritten even when the name was not in it, which still sorts its lines and
    // merges repeated names.
    writeEntries(path, entries, isPrivate);
  }

  void FileConfig::saveChanged(const Configuration* conf, const char* path,
                               const Configuration* reference, bool isPrivate) {
    ConfigEntries entries;
    try {
      // Aliases are expanded here, so that the changed values below replace what an alias line had
      // set for the same parameter.
      readEntries(path, entries, &conf->getAliases());
    } catch (const SystemException& e) {
      if (!isMissing(e)) throw;
    }
    bool changed = false;
    Configuration::Iterator it(conf, true);
    while (ConfigParameter* p = it.next()) {
      ConfigParameter* ref = reference->find(p->getName());
      // A parameter the reference lacks has nothing to be compared with and is not saved.
      if (!ref) continue;
      String mine = p->getValueStr();
      String theirs = ref->getValueStr();
      // Null and empty text look the same to strcmp here, so isNull() decides between them: null
      // against "" counts as a change.
      if (strcmp(mine.get() ? mine.get() : "", theirs.get() ? theirs.get() : "") == 0 &&
          mine.isNull() == theirs.isNull())
        continue;
      setEntryValue(entries, p->getName(), mine);
      changed = true;
    }
    if (changed) writeEntries(path, entries, isPrivate);
  }

  String FileConfig::escapeValue(const char* text) {
    DString out;
    out.reserve(8);
    escapeTo(text, [&](const char* s, size_t n) { out.append(s, static_cast<int>(n)); });
    return out.release();
  }

  void FileConfig::writeEscaped(rdr::OutStream& os, const char* text) {
    escapeTo(text, [&](const char* s, size_t n) { os.writeBytes(s, n); });
  }

  void FileConfig::writeEscaped(FILE* file, const char* text) {
    escapeTo(text, [&](const char* s, size_t n) { fwrite(s, 1, n, file); });
  }

  // A null value writes the bare name and an empty one writes "name="; readLine() turns these back
  // into null and "".
  void FileConfig::writeLine(rdr::OutStream& os, const char* name, const char* value) {
    os.writeBytes(name, strlen(name));
    if (value) {
      os.writeU8('=');
      writeEscaped(os, value);
    }
    os.writeU8('\n');
  }

  void FileConfig::writeLine(FILE* file, const char* name, const char* value) {
    fputs(name, file);
    if (value) {
      fputc('=', file);
      writeEscaped(file, value);
    }
    fputc('\n', file);
  }

  void FileConfig::readEntries(const char* path, ConfigEntries& entries, const AliasMap* aliases) {
    forEachLine(path, [&](const char* name, const char* value) {
      if (aliases) {
        auto alias = aliases->find(name);
        if (alias != aliases->end()) {
          alias->second->expand(name, value, entries);
          return;
        }
      }
      // When a name is repeated, the last line wins.
      setEntryValue(entries, name, value);
    });
  }

  void FileConfig::writeEntries(const char* path, const ConfigEntries& entries, bool isPrivate) {
    TransactedFile out(path, true, isPrivate);
    {
      rdr::FileOutStream os(out.file().get(), false);
      for (const auto& entry : entries) writeLine(os, entry.first, entry.second);
      os.flush();
    }
    out.commit();
  }

}
