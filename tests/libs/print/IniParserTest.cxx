/*
 * Checks the INI parser by feeding it text from memory and recording its callbacks in order as
 * strings. parse() adds the error text behind the items already seen, so one list shows how far
 * parsing got and why it stopped.
 */
#include "libs/print/IniParser.h"

#include "lib1/plat/Exception.h"
#include "lib1/rdr/MemInStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

  struct Recorder : print::IniParser::Callback {
    void newSection(const char* name) override { items.push_back("[" + std::string(name) + "]"); }
    void parameter(const char* name, const char* value) override {
      items.push_back("<" + std::string(name) + ">=<" + value + ">");
    }
    std::vector<std::string> items;
  };

  // The items parsed, or "error: <text>" after those parsed before it.
  std::vector<std::string> parse(const std::string& text) {
    rdr::MemInStream is(text.data(), text.size());
    Recorder r;
    try {
      print::IniParser::parse(&is, &r);
    } catch (plat::Exception& e) {
      r.items.push_back(std::string("error: ") + e.str());
    }
    return r.items;
  }

}

TEST(IniParser, SectionsAndPairs) {
  // Only the first equals sign splits a pair, so Name=a=b has the value a=b. Spaces around names
  // and values are kept, while text after the closing bracket and the carriage return are dropped.
  struct Case {
    const char* text;
    std::vector<std::string> items;
  } cases[] = {
    {"[Doc]\nName=a=b\n", {"[Doc]", "<Name>=<a=b>"}},
    {"[Doc] trailing\r\n Key = v \r\n", {"[Doc]", "< Key >=< v >"}},
    {"\n; comment\n\n[S]\nK=", {"[S]", "<K>=<>"}},
    {"[S]\nlast=no line feed", {"[S]", "<last>=<no line feed>"}},
    {"", {}},
    {"[S\n", {"error: bad Section"}},
    {"[S]\nno pair here\nK=v\n", {"[S]", "error: bad Name/Value pair"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.items, parse(c.text)) << c.text;
}
