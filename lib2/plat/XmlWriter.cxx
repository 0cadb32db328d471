/*
 * Turns a node tree back into XML text, depth first, collecting it in one string that toText
 * copies into a malloc'ed Text. The order list of an element decides the sequence of its content;
 * each entry's index points into the list for its kind.
 */
#include "lib2/plat/XmlNode.h"
#include "lib2/plat/XmlNodeData.h"

#include <cstring>
#include <string>

namespace xml {

  // Serialises a tree; a level of -1 writes without formatting.
  class Writer {
  public:
    void element(const Node::Data* e, int level);
    std::string out;

  private:
    void tabs(int level) {
      if (level > 0) out.append(size_t(level), '\t');
    }
    EscapeBuffer escaper;
  };

  void Writer::element(const Node::Data* e, int level) {
    const bool formatted = level >= 0;
    const bool named = e->name != nullptr;
    bool inlineText = false;
    if (named) {
      tabs(level);
      out += '<';
      if (e->isDeclaration) out += '?';
      out += e->name.get();
      for (const Node::Data::Attr& a : e->attributes) {
        if (!a.name || !*a.name) continue;
        out += ' ';
        out += a.name.get();
        // A null value writes the bare name, an empty one writes name="".
        if (a.value) {
          out += "=\"";
          out += escaper.escape(a.value.get());
          out += '"';
        }
      }
      if (e->isDeclaration) {
        out += "?>";
      } else if (e->order.empty()) {
        out += "/>";
      } else {
        out += '>';
        // An element holding a single text stays on one line, as in <a>text</a>, so no line breaks
        // are added around that text.
        inlineText = e->order.size() == 1 && e->order[0].kind == KindText;
      }
      if (formatted && !inlineText) out += '\n';
    }

    // Unnamed elements and declarations do not indent their children, which stay at the same
    // level.
    const int childLevel = !formatted ? -1 : (!named || e->isDeclaration) ? level : level + 1;
    const bool ownLines = formatted && !inlineText;
    for (const Node::Data::Entry& entry : e->order) {
      switch (entry.kind) {
      case KindElement:
        element(e->children[entry.index].d, childLevel);
        break;
      case KindText: {
        const char* escaped = escaper.escape(e->texts[entry.index].get());
        if (!*escaped) break;
        if (ownLines) tabs(level + 1);
        out += escaped;
        if (ownLines) out += '\n';
        break;
      }
      case KindRaw: {
        const Node::Data::Raw& r = e->raws[entry.index];
        if (formatted) tabs(level + 1);
        out += rawDelimiters[r.kind].open;
        // Raw content goes out unescaped between its delimiters.
        out += r.value.get();
        out += rawDelimiters[r.kind].close;
        if (formatted) out += '\n';
        break;
      }
      }
    }

    // Elements without content were already closed by "/>".
    if (named && !e->isDeclaration && !e->order.empty()) {
      if (ownLines) tabs(level);
      out += "</";
      out += e->name.get();
      out += '>';
      if (formatted) out += '\n';
    }
  }

  Text Node::toText(bool format, size_t* length) const {
    Writer w;
    // Formatting adds whitespace, so it also requires the trimming option. A null node gives an
    // empty text.
    if (d) w.element(d, (format && options().trimming) ? 0 : -1);
    if (length) *length = w.out.size();
    return copyText(w.out.c_str(), w.out.size());
  }

}
