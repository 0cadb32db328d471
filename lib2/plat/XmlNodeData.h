#ifndef LIB2_PLAT_XMLNODEDATA_H
#define LIB2_PLAT_XMLNODEDATA_H

// The element data behind xml::Node handles; internal to the XML library.

#include "lib2/plat/XmlNode.h"

#include <vector>

namespace xml {

  struct Node::Data {
    struct Attr {
      Text name;
      Text value;
    };
    struct Raw {
      Text value;
      RawKind kind;
    };
    // One entry per child, text or raw section in document order; index is
    // the place within the array of that kind.
    struct Entry {
      int kind;
      int index;
    };

    Data(Text name_, bool isDeclaration_) : name(std::move(name_)), isDeclaration(isDeclaration_) {}
    ~Data();

    // Place in the document order for a new item of the given kind; returns
    // its index within that kind, where the caller inserts it.
    int insertEntry(int kind, int position);
    void removeEntry(int kind, int index);
    int positionOf(int kind, int index) const;
    // Index of the text or raw section stored at exactly this pointer, or -1.
    int indexOfText(const char* text) const;
    int indexOfRaw(const char* value) const;

    // Frees the contents of this element and of its whole subtree.
    void clear();
    void detachFromParent();
    Data* deepCopy() const;

    Text name;
    bool isDeclaration;
    bool deleted = false;
    Data* parent = nullptr;  // not counted: a parent clears this when it goes
    std::vector<Node> children;
    std::vector<Text> texts;
    std::vector<Raw> raws;
    std::vector<Attr> attributes;
    std::vector<Entry> order;
    int refs = 0;
  };

  // Raw section delimiters in the order the parser tries them.
  struct RawDelimiters {
    const char* open;
    const char* close;
  };
  extern const RawDelimiters rawDelimiters[4];

}

#endif
