#ifndef LIB2_PLAT_XMLNODE_H
#define LIB2_PLAT_XMLNODE_H

// A lenient XML tree: parsed from text, read and edited through handles,
// written back as text or into a file. Nothing throws; parsing and file
// operations report codes (XmlText.h), lookups return empty handles or null.
//
// Each editing operation has a copying form (const char*) and a taking form
// (xml::Text, a malloc'ed text that then belongs to the tree).

#include "lib2/plat/XmlText.h"

namespace xml {

  enum ItemKind { KindElement = 0, KindAttribute = 1, KindText = 2, KindRaw = 3, KindNone = 4 };

  // Delimiters of raw sections, kept verbatim by the parser.
  enum RawKind { RawCdata = 0, RawDoctype = 1, RawComment = 2, RawPre = 3 };

  struct ParseResult {
    int code;
    int line;
    int column;
  };

  // Views into the tree, valid while the item exists; empty ones hold nulls.
  struct Attribute {
    const char* name;
    const char* value;  // null for an attribute without value
  };

  struct RawSection {
    const char* value;
    const char* open;
    const char* close;
  };

  class Node;

  struct Item;

  class Node {
  public:
    Node() : d(nullptr) {}
    Node(const Node& other);
    Node& operator=(const Node& other);
    ~Node();

    static Node parse(const char* text, const char* firstTag = nullptr,
                      ParseResult* result = nullptr);
    static Node parseFile(const char* path, const char* firstTag = nullptr,
                          ParseResult* result = nullptr);
    // Prints the error and ends the process with status 255 on any code.
    static Node parseFileOrExit(const char* path, const char* firstTag = nullptr);
    static Node createRoot(const char* name, bool isDeclaration = false);
    static Node createRoot(Text name, bool isDeclaration = false);

    // malloc'ed text of the tree; formatted only when trimming is on.
    Text toText(bool format, size_t* length = nullptr) const;
    // Returns a code: 0, CodeCannotOpenForWriting or CodeCannotWrite.
    int writeFile(const char* path, const char* encodingName = nullptr,
                  bool format = true) const;

    // Facts of the element.
    bool isEmpty() const;
    const char* name() const;
    bool isDeclaration() const;
    Node parent() const;
    bool operator==(const Node& other) const { return d == other.d; }
    bool operator!=(const Node& other) const { return d != other.d; }

    int childCount() const;
    int textCount() const;
    int rawCount() const;
    int attributeCount() const;
    int itemCount() const;

    // Lookups by name compare without regard to case.
    Node child(int i) const;
    Node childByName(const char* name, int* index = nullptr) const;
    Node childByNameAt(const char* name, int n) const;
    Node childWithAttribute(const char* name, const char* attributeName,
                            const char* value = nullptr, int* index = nullptr) const;
    Node childByPath(const char* path, bool create = false, char separator = '/');
    int countChildren(const char* name) const;

    const char* attribute(const char* name, int* index = nullptr) const;
    const char* attributeByNameAt(const char* name, int n) const;
    bool hasAttribute(const char* name) const;
    Attribute attributeAt(int i) const;
    const char* text(int i) const;
    RawSection raw(int i) const;
    Item item(int i) const;

    // Places in the document-order list, or -1.
    int positionOfChild(int i) const;
    int positionOfText(int i) const;
    int positionOfRaw(int i) const;
    int positionOfText(const char* text) const;
    int positionOfRaw(const char* value) const;

    // Editing; a position of -1 or past the end appends.
    Node addChild(const char* name, bool isDeclaration = false, int position = -1);
    Node addChild(Text name, bool isDeclaration = false, int position = -1);
    // Moves an element here; an unnamed root gives all its children.
    Node addNode(Node element, int position = -1);

    Attribute addAttribute(const char* name, const char* value);
    Attribute addAttribute(Text name, Text value);
    Attribute updateAttribute(int i, const char* value, const char* newName = nullptr);
    Attribute updateAttribute(int i, Text value, Text newName = Text());
    // Adds the attribute when no attribute of that name exists.
    Attribute updateAttribute(const char* name, const char* value);
    Attribute updateAttribute(const char* name, Text value);
    void deleteAttribute(int i);
    void deleteAttribute(const char* name);

    const char* addText(const char* text, int position = -1);
    const char* addText(Text text, int position = -1);
    const char* updateText(int i, const char* text);
    const char* updateText(int i, Text text);
    // Adds the text when old is not one of this element's texts.
    const char* updateText(const char* old, const char* text);
    const char* updateText(const char* old, Text text);
    void deleteText(int i);
    void deleteText(const char* text);

    RawSection addRaw(const char* value, RawKind kind = RawCdata, int position = -1);
    RawSection addRaw(Text value, RawKind kind = RawCdata, int position = -1);
    RawSection updateRaw(int i, const char* value, RawKind kind);
    RawSection updateRaw(int i, Text value, RawKind kind);
    RawSection updateRaw(const char* old, const char* value, RawKind kind);
    RawSection updateRaw(const char* old, Text value, RawKind kind);
    void deleteRaw(int i);
    void deleteRaw(const char* value);

    void setName(const char* name);
    void setName(Text name);

    // Detaches the element and frees the contents of its subtree; other
    // handles to these elements then see them empty.
    void deleteNode();
    Node copy() const;

    struct Data;

  private:
    explicit Node(Data* data);
    Data* d;

    friend class Parser;
    friend class Writer;
  };

  struct Item {
    ItemKind kind;
    Node element;
    Attribute attribute;
    const char* text;
    RawSection raw;
  };

}

#endif
