// The XML reader. Input: one byte choosing the reader (even: the tree
// parser, odd: parameter sets built from a document), then the document.
// The writer's text of a document the tree parser took is parsed again;
// where the document is valid UTF-8 and that text parses without
// complaint, writing and reading it change nothing more (the first pass may
// trim what the writer keeps): the viewer rewrites files it has read. The
// lenient parser drops a stray byte at the end of a text and then trims
// the blanks it uncovers, one layer a pass, so invalid documents need not
// settle. The lenient parser also takes names with quotes inside, which
// the writer writes as they are and which then read differently; so a
// complaint on the second reading is not a failure.

#include "lib1/plat/Configuration.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/Utf8.h"
#include "lib2/plat/XmlConfig.h"
#include "lib2/plat/XmlNode.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

  void roundTrip(const std::string& document) {
    xml::ParseResult first{};
    xml::Node tree = xml::Node::parse(document.c_str(), nullptr, &first);
    if (first.code != 0 || tree.isEmpty()) return;
    xml::Text text = tree.toText(false);
    xml::ParseResult again{};
    xml::Node reread = xml::Node::parse(text.get(), nullptr, &again);
    if (again.code != 0 || !plat::isValidUtf8(document.c_str())) return;
    xml::Text rewritten = reread.toText(false);
    xml::Text settled = xml::Node::parse(rewritten.get()).toText(false);
    if (strcmp(rewritten.get(), settled.get()) != 0) abort();
  }

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (zorfuzz::quietLogs(), true);
  (void)quiet;
  zorfuzz::FuzzInput in(data, size);
  bool asConfig = in.byte() & 1;
  zorfuzz::Bytes rest = in.rest();
  std::string document(rest.begin(), rest.end());
  document = document.c_str(); // the readers take C strings
  if (!asConfig) {
    roundTrip(document);
    return 0;
  }
  plat::Configuration conf("Fuzz");
  try {
    plat::XmlConfig::read(&conf, document.c_str());
  } catch (plat::Exception&) {
  }
  return 0;
}
