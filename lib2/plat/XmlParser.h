#ifndef LIB2_PLAT_XMLPARSER_H
#define LIB2_PLAT_XMLPARSER_H

// The lenient parser behind xml::Node::parse; internal to the XML library.

#include "lib2/plat/XmlNode.h"
#include "lib2/plat/XmlNodeData.h"

#include <cstddef>

namespace xml {

  class Parser {
  public:
    explicit Parser(const char* text);
    Node run(const char* firstTag, ParseResult* result);

    // Deeper documents are refused, so that parsing, writing and freeing a
    // tree read from outside cannot exhaust the stack.
    static const int maxDepth = 1000;

  private:
    enum TokenKind {
      TokEnd, TokRaw, TokEndTag, TokDeclaration, TokStartTag,
      TokShortEnd, TokTagEnd, TokEquals, TokQuoted, TokWord
    };
    struct Token {
      TokenKind kind;
      const char* start;  // where the token begins in the text
      const char* begin;  // its content: the word, or a quoted text without quotes
      const char* end;
      int raw;            // delimiter pair of a raw section opener
    };
    enum Outcome { Closed, PendingEnd, Stop };

    Token next();
    Outcome content(Node::Data* element, int depth);
    Outcome element(Node::Data* parent, bool declaration, int depth);
    bool addText(Node::Data* element, const char* start, const char* end);
    bool addAttribute(Node::Data* element, const Token& name, const Token* value);
    void warnUnmatched(const char* at);
    void fail(int code, const char* at);
    void position(const char* at, int* line, int* column) const;

    const char* text;
    const char* pos;
    Node::Data* root;
    int code;
    const char* errorPos;
    const char* pendingName;
    size_t pendingLength;
    const char* pendingPos;
  };

}

#endif
