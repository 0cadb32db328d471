/*
 * Builds the tree from text in one pass by recursive descent. next() cuts the source into tokens
 * that point into it, content() gathers what stands between tags, and element() reads a tag with
 * its attributes and then calls content() for the inside. The Outcome they return tells whether an
 * element was closed, an end tag is waiting for an ancestor, or parsing has stopped. code and
 * errorPos carry the first warning or a failure to run(), which picks the node to return. The
 * source must stay alive and unchanged until run() is done.
 */
#include "lib2/plat/XmlParser.h"

#include <cstring>
#include <strings.h>

namespace xml {

  namespace {

    bool spanIsName(const char* name, const char* begin, const char* end) {
      size_t length = size_t(end - begin);
      return name && strlen(name) == length && strncasecmp(name, begin, length) == 0;
    }

    // In a declaration the '?' of its closing "?>" belongs to no word.
    void dropDeclarationMark(const char* begin, const char*& end) {
      // Only a mark directly before the '>' is dropped: "utf-8?>" loses it, while a '?' elsewhere
      // in a word stays.
      if (end > begin && *end == '>' && end[-1] == '?')
        end--;
    }

  }

  // The text may be null here; run() checks it before next() reads through pos.
  Parser::Parser(const char* text_)
    : text(text_), pos(text_), root(nullptr), code(CodeNone), errorPos(nullptr),
      pendingName(nullptr), pendingLength(0), pendingPos(nullptr) {}

  // In a token, start is its first character in the source, used for error positions, while begin
  // and end enclose the content without quotes. At the end of the text pos stays put, so further
  // calls give TokEnd again.
  Parser::Token Parser::next() {
    while (isSpace(*pos)) pos++;
    const char* s = pos;
    Token t{ TokEnd, s, s, s, 0 };
    if (!*s) return t;
    if (*s == '<') {
      // Raw openers are tried before plain tags, because a comment or CDATA section would
      // otherwise pass for a start tag.
      for (int k = 0; k < 4; k++) {
        size_t n = strlen(rawDelimiters[k].open);
        if (strncmp(s, rawDelimiters[k].open, n) == 0) {
          pos = s + n;
          t.kind = TokRaw;
          t.raw = k;
          t.begin = t.end = pos;
          return t;
        }
      }
      if (s[1] == '/') { t.kind = TokEndTag; pos = s + 2; }
      else if (s[1] == '?') { t.kind = TokDeclaration; pos = s + 2; }
      else { t.kind = TokStartTag; pos = s + 1; }
      t.begin = t.end = pos;
      return t;
    }
    if (*s == '/' && s[1] == '>') { t.kind = TokShortEnd; pos = s + 2; t.begin = t.end = pos; return t; }
    if (*s == '>') { t.kind = TokTagEnd; pos = s + 1; t.begin = t.end = pos; return t; }
    if (*s == '=') { t.kind = TokEquals; pos = s + 1; t.begin = t.end = pos; return t; }
    if (*s == '"' || *s == '\'') {
      const char* q = nextChar(s);
      // Stopping at '<' keeps a stray apostrophe in running text from pairing with one behind the
      // next tag and hiding that tag.
      while (*q && *q != *s && *q != '<')
        q = nextChar(q);
      if (*q == *s) {
        t.kind = TokQuoted;
        t.begin = s + 1;
        t.end = q;
        pos = q + 1;
        return t;
      }
      // Without its closing quote before a tag, the quote starts a word.
    }
    const char* q = s;
    // A '/' ends a word only before '>': "a/b" is one word, while "br/>" gives br and then
    // TokShortEnd. The word has at least one character, since the marks that could end it at once
    // were handled above.
    while (*q && !isSpace(*q) && *q != '<' && *q != '>' && *q != '=' && !(*q == '/' && q[1] == '>'))
      q = nextChar(q);
    t.kind = TokWord;
    t.begin = s;
    t.end = q;
    pos = q;
    return t;
  }

  // Keeps only the first problem, and parsing goes on.
  void Parser::warnUnmatched(const char* at) {
    if (code == CodeNone) {
      code = CodeUnmatchedEndTagWarning;
      errorPos = at;
    }
  }

  // Replaces a warning noted before. It does not stop the parser by itself; the callers return
  // Stop or false right after it.
  void Parser::fail(int c, const char* at) {
    code = c;
    errorPos = at;
  }

  // Stores one run of text between two pieces of markup; false means that fail() was called. A run
  // that is empty, or blank while trimming is on, adds no entry.
  bool Parser::addText(Node::Data* e, const char* start, const char* end) {
    if (options().trimming) {
      while (start < end && isSpace(*start)) start++;
      while (end > start && isSpace(end[-1])) end--;
    }
    if (start >= end) return true;
    int c = CodeNone;
    Text decoded = decodeEntities(start, size_t(end - start), &c);
    if (!decoded) {
      fail(c != CodeNone ? c : CodeCharConversion, start);
      return false;
    }
    // With merging, a comment between two texts is dropped and the texts are joined, so ab, a
    // comment and cd give abcd. The test waits for the second text: a comment followed by an
    // element stays, and so do two comments in a row.
    size_t n = e->order.size();
    if (options().merging && n >= 2 && e->order[n - 1].kind == KindRaw &&
        e->raws[e->order[n - 1].index].kind == RawComment && e->order[n - 2].kind == KindText) {
      int rawIndex = e->order[n - 1].index;
      e->removeEntry(KindRaw, rawIndex);
      e->raws.erase(e->raws.begin() + rawIndex);
      Text& previous = e->texts[e->order[n - 2].index];
      size_t a = strlen(previous.get()), b = strlen(decoded.get());
      char* joined = static_cast<char*>(realloc(previous.get(), a + b + 1));
      if (!joined) {
        fail(CodeCharConversion, start);
        return false;
      }
      // realloc has already taken over the old block, so the owner must let go of it without
      // freeing it.
      previous.release();
      previous.reset(joined);
      memcpy(joined + a, decoded.get(), b + 1);
      return true;
    }
    int index = e->insertEntry(KindText, -1);
    e->texts.insert(e->texts.begin() + index, std::move(decoded));
    return true;
  }

  // Without a value token the stored value stays null, which marks an attribute without a value.
  bool Parser::addAttribute(Node::Data* e, const Token& name, const Token* value) {
    Text valueText;
    if (value) {
      int c = CodeNone;
      valueText = decodeEntities(value->begin, size_t(value->end - value->begin), &c);
      if (!valueText) {
        fail(c != CodeNone ? c : CodeCharConversion, value->start);
        return false;
      }
    }
    e->attributes.push_back(Node::Data::Attr{
      copyText(name.begin, size_t(name.end - name.begin)), std::move(valueText) });
    return true;
  }

  Parser::Outcome Parser::content(Node::Data* e, int depth) {
    // Text is not added word by word. This marks where the current run began, and the run is
    // stored once markup or the end follows, which also keeps the spaces that next() skips.
    const char* textStart = pos;
    for (;;) {
      Token t = next();
      switch (t.kind) {
      case TokEnd:
        if (!addText(e, textStart, t.start)) return Stop;
        // Only the root and a declaration may run to the end of the text without a warning. Stop
        // then unwinds all open levels.
        if (e != root && !e->isDeclaration)
          warnUnmatched(t.start);
        return Stop;

      case TokRaw: {
        if (!addText(e, textStart, t.start)) return Stop;
        const char* close = rawDelimiters[t.raw].close;
        if (t.raw == RawDoctype) {
          const char* gt = strchr(t.end, '>');
          // With an internal subset, a '<' comes before the first '>', and that '>' merely ends an
          // inner declaration, so the section has to run on to "]>".
          const char* lt = strchr(t.end, '<');
          if (lt && (!gt || lt < gt)) close = "]>";  // an internal subset
        }
        const char* found = strstr(t.end, close);
        if (!found) {
          fail(CodeUnmatchedClearTagEnd, t.start);
          return Stop;
        }
        // The ']' of "]>" stays in the value, so that writing it back
        // with the section's own delimiters restores the text.
        const char* valueEnd = (close[0] == ']' && t.raw == RawDoctype) ? found + 1 : found;
        // A section with nothing between its delimiters leaves no entry.
        if (valueEnd > t.end) {
          int index = e->insertEntry(KindRaw, -1);
          e->raws.insert(e->raws.begin() + index,
                         Node::Data::Raw{ copyText(t.end, size_t(valueEnd - t.end)), RawKind(t.raw) });
        }
        pos = found + strlen(close);
        textStart = pos;
        break;
      }

      case TokStartTag:
      case TokDeclaration: {
        if (!addText(e, textStart, t.start)) return Stop;
        Outcome o = element(e, t.kind == TokDeclaration, depth + 1);
        if (o == Stop) return Stop;
        // Each level compares the waiting end tag with its own name on the way up. When b is open
        // inside a and the end tag of a comes, it closes both and leaves a warning. If no level
        // fits, the root turns it into an error.
        if (o == PendingEnd) {
          if (e == root) {
            fail(CodeUnmatchedEndTag, pendingPos);
            return Stop;
          }
          if (spanIsName(e->name.get(), pendingName, pendingName + pendingLength)) {
            pendingName = nullptr;
            return Closed;
          }
          return PendingEnd;
        }
        textStart = pos;
        break;
      }

      case TokEndTag: {
        if (!addText(e, textStart, t.start)) return Stop;
        Token w = next();
        if (w.kind != TokWord) {
          fail(CodeMissingEndTagName, w.start);
          return Stop;
        }
        Token g = next();
        if (g.kind != TokTagEnd) {
          fail(CodeMissingEndTagName, g.start);
          return Stop;
        }
        // Directly at the top there is nothing to close, so the end tag is passed over with a
        // warning.
        if (e == root) {
          warnUnmatched(t.start);
          textStart = pos;
          break;
        }
        if (spanIsName(e->name.get(), w.begin, w.end))
          return Closed;
        pendingName = w.begin;
        pendingLength = size_t(w.end - w.begin);
        pendingPos = t.start;
        warnUnmatched(t.start);
        return PendingEnd;
      }

      default:
        break;  // words, quotes and marks between tags are text
      }
    }
  }

  Parser::Outcome Parser::element(Node::Data* parent, bool declaration, int depth) {
    Token n = next();
    if (n.kind != TokWord) {
      fail(CodeMissingStartTagName, n.start);
      return Stop;
    }
    if (declaration)
      dropDeclarationMark(n.begin, n.end);
    if (n.end == n.begin) {
      fail(CodeMissingStartTagName, n.start);
      return Stop;
    }
    // Nesting recurses through content() and element(), so this bound limits the stack that a deep
    // document can use.
    if (depth > maxDepth) {
      fail(CodeNestedTooDeeply, n.start);
      return Stop;
    }
    Node child = Node::createRoot(copyText(n.begin, size_t(n.end - n.begin)), declaration);
    Node::Data* e = child.d;
    e->parent = parent;
    int index = parent->insertEntry(KindElement, -1);
    parent->children.insert(parent->children.begin() + index, child);

    // A name is held back until the next token shows whether '=' follows. With the words b and c
    // before an '=', b is stored without a value when c arrives.
    bool haveName = false;
    Token name{};
    for (;;) {
      Token a = next();
      switch (a.kind) {
      case TokWord:
        if (declaration)
          dropDeclarationMark(a.begin, a.end);
        if (haveName && !addAttribute(e, name, nullptr)) return Stop;
        // After a quoted value, the '?' that closes a declaration comes as a word of its own. It
        // is empty by now and must not become an attribute.
        haveName = a.end > a.begin;
        name = a;
        break;

      case TokEquals: {
        if (!haveName) {
          fail(CodeUnexpectedToken, a.start);
          return Stop;
        }
        Token v = next();
        if (v.kind != TokWord && v.kind != TokQuoted) {
          fail(CodeUnexpectedToken, v.start);
          return Stop;
        }
        if (declaration && v.kind == TokWord)
          dropDeclarationMark(v.begin, v.end);
        if (!addAttribute(e, name, &v)) return Stop;
        haveName = false;
        break;
      }

      case TokTagEnd:
        if (haveName && !addAttribute(e, name, nullptr)) return Stop;
        // Only a declaration at the top holds the rest of the document.
        if (declaration && parent != root)
          return Closed;
        return content(e, depth);

      case TokShortEnd:
        if (haveName && !addAttribute(e, name, nullptr)) return Stop;
        return Closed;

      default:
        fail(CodeUnexpectedToken, a.start);
        return Stop;
      }
    }
  }

  void Parser::position(const char* at, int* line, int* column) const {
    int l = 1, c = 1;
    const char* p = text;
    while (p < at && *p) {
      if (*p == '\n') {
        l++;
        c = 1;
      } else {
        c++;
      }
      p = nextChar(p);
    }
    *line = l;
    *column = c;
  }

  Node Parser::run(const char* firstTag, ParseResult* result) {
    if (!text) {
      if (result) *result = ParseResult{ CodeNoElements, 0, 0 };
      return Node();
    }
    Node top = Node::createRoot(Text());
    root = top.d;
    // The outcome needs no test, since code and errorPos hold what happened.
    content(root, 0);
    const char* stopped = pos;

    Node found = top;
    // A lone element is returned itself. With text, a raw section or another element beside it,
    // the unnamed container is returned, so that these stay reachable.
    if (root->order.size() == 1 && root->attributes.empty() && root->order[0].kind == KindElement)
      found = root->children[0];
    if (root->children.empty())
      code = CodeNoXmlTag;

    int line = 0, column = 0;
    // The numeric order of the codes matters: those above CodeNoXmlTag drop the tree, the others
    // still return it.
    if (code > CodeNoXmlTag) {
      found = Node();
    } else if (firstTag && !spanIsName(found.name(), firstTag, firstTag + strlen(firstTag))) {
      // When a declaration leads the document, found is that declaration and the real top element
      // is its child, so the search goes one level down.
      found = found.childByName(firstTag);
      if (found.isEmpty()) {
        if (result) *result = ParseResult{ CodeFirstTagNotFound, 0, 0 };
        return Node();
      }
    }
    if (code != CodeNone)
      position(errorPos ? errorPos : stopped, &line, &column);
    if (result) *result = ParseResult{ code, line, column };
    // An element taken from inside top becomes a root, because its parent link is cleared when
    // top's data is destroyed.
    return found;
  }

  Node Node::parse(const char* text, const char* firstTag, ParseResult* result) {
    return Parser(text).run(firstTag, result);
  }

}
