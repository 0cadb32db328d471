/*
 * Implements the tree behind the Node handles: counted references to element data, lookups and
 * edits. Each element keeps its children, texts and raw sections in separate arrays, while one
 * order list of kind and index pairs records how they follow each other. An insertion or removal
 * must change both, so edits call insertEntry or removeEntry and then touch the array at the same
 * index. A handle counts as a reference, but the link to the parent does not and has to be cleared
 * when the parent goes. Deleted elements stay allocated while handles to them remain.
 */
#include "lib2/plat/XmlNode.h"
#include "lib2/plat/XmlNodeData.h"

#include <cstring>
#include <strings.h>

namespace xml {

  // RawKind is the index into this table, so the rows must keep the order of that enum. The parser
  // compares these openers with regard to case.
  const RawDelimiters rawDelimiters[4] = {
    { "<![CDATA[", "]]>" },
    { "<!DOCTYPE", ">" },
    { "<!--", "-->" },
    { "<PRE>", "</PRE>" },
  };

  namespace {

    bool sameName(const char* a, const char* b) {
      // Null matches nothing, not even another null, so unnamed elements never turn up in a lookup
      // by name.
      return a && b && strcasecmp(a, b) == 0;
    }

    bool sameName(const char* a, const char* b, size_t bLength) {
      // For a name inside a longer string, such as one step of a path. Without the length test,
      // the name "abc" would match the step "ab".
      return a && strlen(a) == bLength && strncasecmp(a, b, bLength) == 0;
    }

    // The view points at the strings, not at the array slot, so it survives growth of the array
    // but not a change or removal of the item.
    Attribute viewOf(const Node::Data::Attr& a) {
      return Attribute{ a.name.get(), a.value.get() };
    }

    RawSection viewOf(const Node::Data::Raw& r) {
      return RawSection{ r.value.get(), rawDelimiters[r.kind].open, rawDelimiters[r.kind].close };
    }

  }

  Node::Data::~Data() {
    // A child that some handle still holds outlives this element and becomes a root; its uncounted
    // parent link would otherwise dangle.
    for (Node& c : children)
      if (c.d) c.d->parent = nullptr;
  }

  // Counts the entries of this kind before the position to get the index, then shifts the later
  // ones up by one. With the order E0 T0 E1, a new element at position 1 gets index 1 and the list
  // becomes E0 E1 T0 E2. List and array disagree until the caller has inserted the item.
  int Node::Data::insertEntry(int kind, int position) {
    int size = int(order.size());
    if (position < 0 || position > size)
      position = size;
    int index = 0;
    for (int p = 0; p < position; p++)
      if (order[p].kind == kind) index++;
    for (int p = position; p < size; p++)
      if (order[p].kind == kind) order[p].index++;
    order.insert(order.begin() + position, Entry{ kind, index });
    return index;
  }

  // Drops the entry and closes the gap in the numbering: taking E0 out of E0 T0 E1 leaves T0 E0.
  // The caller has to erase the same index from the array.
  void Node::Data::removeEntry(int kind, int index) {
    for (size_t p = 0; p < order.size(); p++) {
      if (order[p].kind == kind && order[p].index == index) {
        order.erase(order.begin() + p);
        break;
      }
    }
    for (Entry& e : order)
      if (e.kind == kind && e.index > index) e.index--;
  }

  int Node::Data::positionOf(int kind, int index) const {
    for (size_t p = 0; p < order.size(); p++)
      if (order[p].kind == kind && order[p].index == index) return int(p);
    return -1;
  }

  // Compares addresses, not characters, so an equal string stored elsewhere gives -1.
  int Node::Data::indexOfText(const char* text) const {
    for (size_t i = 0; i < texts.size(); i++)
      if (texts[i].get() == text) return int(i);
    return -1;
  }

  int Node::Data::indexOfRaw(const char* value) const {
    for (size_t i = 0; i < raws.size(); i++)
      if (raws[i].value.get() == value) return int(i);
    return -1;
  }

  void Node::Data::clear() {
    // The subtree is marked deleted before the references are dropped, because a handle held
    // elsewhere may keep a descendant alive and has to see it as empty.
    for (Node& c : children) {
      if (!c.d) continue;
      c.d->clear();
      c.d->parent = nullptr;
    }
    children.clear();
    texts.clear();
    raws.clear();
    attributes.clear();
    order.clear();
    name.reset();
    deleted = true;
  }

  void Node::Data::detachFromParent() {
    if (!parent) return;
    // The erase below can drop the last reference, so the link is cleared beforehand and no member
    // is used after it.
    Data* p = parent;
    parent = nullptr;
    for (size_t i = 0; i < p->children.size(); i++) {
      if (p->children[i].d == this) {
        p->removeEntry(KindElement, int(i));
        p->children.erase(p->children.begin() + i);  // may release this
        return;
      }
    }
  }

  // Copies recursively and returns data that has no references yet and no parent; the caller must
  // wrap it in a Node.
  Node::Data* Node::Data::deepCopy() const {
    Data* copy = new Data(copyText(name.get()), isDeclaration);
    for (const Attr& a : attributes)
      copy->attributes.push_back(Attr{ copyText(a.name.get()), copyText(a.value.get()) });
    for (const Node& c : children) {
      Node child(c.d->deepCopy());
      child.d->parent = copy;
      copy->children.push_back(child);
    }
    for (const Text& t : texts)
      copy->texts.push_back(copyText(t.get()));
    for (const Raw& r : raws)
      copy->raws.push_back(Raw{ copyText(r.value.get()), r.kind });
    // The arrays were copied in sequence, so the old indexes hold for the copy as well.
    copy->order = order;
    return copy;
  }

  Node::Node(Data* data) : d(data) {
    // Fresh data starts at zero references, and its first handle makes that one.
    if (d) d->refs++;
  }

  Node::Node(const Node& other) : d(other.d) {
    if (d) d->refs++;
  }

  Node& Node::operator=(const Node& other) {
    // The new data is counted before the old is released. On self-assignment with a single
    // reference the count goes 1, 2, 1 and never reaches zero, and other may even lie inside the
    // tree that the release frees.
    Data* old = d;
    d = other.d;
    if (d) d->refs++;
    if (old && --old->refs == 0) delete old;
    return *this;
  }

  Node::~Node() {
    if (d && --d->refs == 0) delete d;
  }

  Node Node::createRoot(const char* name, bool isDeclaration) {
    return createRoot(copyText(name), isDeclaration);
  }

  Node Node::createRoot(Text name, bool isDeclaration) {
    return Node(new Data(std::move(name), isDeclaration));
  }

  // A handle to deleted data is as empty as one without data, which lets the editing methods test
  // both at once.
  bool Node::isEmpty() const { return !d || d->deleted; }
  const char* Node::name() const { return d ? d->name.get() : nullptr; }
  bool Node::isDeclaration() const { return d && d->isDeclaration; }
  Node Node::parent() const { return d ? Node(d->parent) : Node(); }

  int Node::childCount() const { return d ? int(d->children.size()) : 0; }
  int Node::textCount() const { return d ? int(d->texts.size()) : 0; }
  int Node::rawCount() const { return d ? int(d->raws.size()) : 0; }
  int Node::attributeCount() const { return d ? int(d->attributes.size()) : 0; }
  // Attributes are counted here and come first in item(), although the order list leaves them out.
  int Node::itemCount() const {
    return d ? int(d->attributes.size() + d->order.size()) : 0;
  }

  Node Node::child(int i) const {
    if (!d || i < 0 || i >= int(d->children.size())) return Node();
    return d->children[i];
  }

  // Searches from *index and leaves it one past the match, so repeated calls walk through the
  // children of that name: a hit at 2 sets it to 3. Without a match it stays as it was.
  Node Node::childByName(const char* name, int* index) const {
    if (!d) return Node();
    int start = index ? *index : 0;
    if (start < 0) start = 0;
    for (int i = start; i < int(d->children.size()); i++) {
      if (sameName(d->children[i].d->name.get(), name)) {
        if (index) *index = i + 1;
        return d->children[i];
      }
    }
    return Node();
  }

  // n counts matches from 0. A negative n never equals the running count, so the loop runs to its
  // end and the last match is returned.
  Node Node::childByNameAt(const char* name, int n) const {
    if (!d) return Node();
    Node last;
    int seen = 0;
    for (const Node& c : d->children) {
      if (!sameName(c.d->name.get(), name)) continue;
      if (seen++ == n) return c;
      last = c;
    }
    return n < 0 ? last : Node();
  }

  // A null value accepts any attribute of that name, even one without a value. Otherwise values
  // are compared without regard to case, and a further attribute of the same name is still tried.
  // The index works as in childByName.
  Node Node::childWithAttribute(const char* name, const char* attributeName,
                                const char* value, int* index) const {
    if (!d) return Node();
    int start = index ? *index : 0;
    if (start < 0) start = 0;
    for (int i = start; i < int(d->children.size()); i++) {
      const Data* c = d->children[i].d;
      if (!sameName(c->name.get(), name)) continue;
      for (const Data::Attr& a : c->attributes) {
        if (!sameName(a.name.get(), attributeName)) continue;
        if (value && !sameName(a.value.get(), value)) continue;
        if (index) *index = i + 1;
        return d->children[i];
      }
    }
    return Node();
  }

  // Goes down one step per name, into the first child that matches, and never back to try another.
  // With create, a missing step is appended there: if only the second a has a b, the path "a/b"
  // adds a new b to the first a. An empty path gives this element.
  Node Node::childByPath(const char* path, bool create, char separator) {
    if (!d || !path) return Node();
    Node current = *this;
    const char* p = path;
    while (*p) {
      const char* end = strchr(p, separator);
      if (!end) end = p + strlen(p);
      size_t length = size_t(end - p);
      // Empty steps are skipped, so "/a//b" means the same as "a/b".
      if (length > 0) {
        Node next;
        for (const Node& c : current.d->children) {
          if (sameName(c.d->name.get(), p, length)) {
            next = c;
            break;
          }
        }
        if (next.isEmpty()) {
          if (!create) return Node();
          next = current.addChild(copyText(p, length));
        }
        current = next;
      }
      p = *end ? end + 1 : end;
    }
    return current;
  }

  int Node::countChildren(const char* name) const {
    if (!d) return 0;
    int n = 0;
    for (const Node& c : d->children)
      if (sameName(c.d->name.get(), name)) n++;
    return n;
  }

  // Null can mean that there is no such attribute or that it has no value; hasAttribute tells the
  // two apart.
  const char* Node::attribute(const char* name, int* index) const {
    if (!d) return nullptr;
    int start = index ? *index : 0;
    if (start < 0) start = 0;
    for (int i = start; i < int(d->attributes.size()); i++) {
      if (sameName(d->attributes[i].name.get(), name)) {
        if (index) *index = i + 1;
        return d->attributes[i].value.get();
      }
    }
    return nullptr;
  }

  // A negative n finds nothing here, unlike in childByNameAt.
  const char* Node::attributeByNameAt(const char* name, int n) const {
    if (!d) return nullptr;
    int seen = 0;
    for (const Data::Attr& a : d->attributes)
      if (sameName(a.name.get(), name) && seen++ == n) return a.value.get();
    return nullptr;
  }

  bool Node::hasAttribute(const char* name) const {
    if (!d) return false;
    for (const Data::Attr& a : d->attributes)
      if (sameName(a.name.get(), name)) return true;
    return false;
  }

  Attribute Node::attributeAt(int i) const {
    if (!d || i < 0 || i >= int(d->attributes.size())) return Attribute{ nullptr, nullptr };
    return viewOf(d->attributes[i]);
  }

  const char* Node::text(int i) const {
    if (!d || i < 0 || i >= int(d->texts.size())) return nullptr;
    return d->texts[i].get();
  }

  RawSection Node::raw(int i) const {
    if (!d || i < 0 || i >= int(d->raws.size())) return RawSection{ nullptr, nullptr, nullptr };
    return viewOf(d->raws[i]);
  }

  // Only the field that goes with the kind is filled, and an index out of range gives KindNone.
  // With two attributes, items 0 and 1 are those, and item 3 is entry 1 of the order list.
  Item Node::item(int i) const {
    Item item{ KindNone, Node(), Attribute{ nullptr, nullptr }, nullptr,
               RawSection{ nullptr, nullptr, nullptr } };
    if (!d || i < 0) return item;
    if (i < int(d->attributes.size())) {
      item.kind = KindAttribute;
      item.attribute = viewOf(d->attributes[i]);
      return item;
    }
    i -= int(d->attributes.size());
    if (i >= int(d->order.size())) return item;
    const Data::Entry& e = d->order[i];
    item.kind = ItemKind(e.kind);
    switch (e.kind) {
    case KindElement: item.element = d->children[e.index]; break;
    case KindText: item.text = d->texts[e.index].get(); break;
    case KindRaw: item.raw = viewOf(d->raws[e.index]); break;
    }
    return item;
  }

  int Node::positionOfChild(int i) const { return d ? d->positionOf(KindElement, i) : -1; }
  int Node::positionOfText(int i) const { return d ? d->positionOf(KindText, i) : -1; }
  int Node::positionOfRaw(int i) const { return d ? d->positionOf(KindRaw, i) : -1; }

  // An unknown pointer gives index -1, which no entry has, so the result is -1 too.
  int Node::positionOfText(const char* text) const {
    return d ? d->positionOf(KindText, d->indexOfText(text)) : -1;
  }

  int Node::positionOfRaw(const char* value) const {
    return d ? d->positionOf(KindRaw, d->indexOfRaw(value)) : -1;
  }

  Node Node::addChild(const char* name, bool isDeclaration, int position) {
    return addChild(copyText(name), isDeclaration, position);
  }

  // The position counts children, texts and raw sections together. In T0 E0, position 1 puts the
  // new child between the two, where it becomes E0 and the old one E1.
  Node Node::addChild(Text name, bool isDeclaration, int position) {
    if (isEmpty()) return Node();
    Node child(new Data(std::move(name), isDeclaration));
    child.d->parent = d;
    int index = d->insertEntry(KindElement, position);
    d->children.insert(d->children.begin() + index, child);
    return child;
  }

  // The position applies after the element has left its old place. Moving A to position 2 within A
  // B C first leaves B C, so the result is B C A.
  Node Node::addNode(Node element, int position) {
    if (isEmpty() || element.isEmpty()) return Node();
    // An element may not become its own descendant.
    for (Data* a = d; a; a = a->parent)
      if (a == element.d) return Node();
    if (!element.d->name) {
      // A given position moves along to keep the children in sequence: starting from 1, two of
      // them land at 1 and 2. Texts, raw sections and attributes of the unnamed element stay
      // behind, and the returned handle is empty.
      while (!element.d->children.empty()) {
        addNode(element.d->children.front(), position);
        if (position >= 0) position++;
      }
      return Node();
    }
    element.d->detachFromParent();
    element.d->parent = d;
    int index = d->insertEntry(KindElement, position);
    d->children.insert(d->children.begin() + index, element);
    return element;
  }

  Attribute Node::addAttribute(const char* name, const char* value) {
    return addAttribute(copyText(name), copyText(value));
  }

  // Does not look for an attribute of the same name, so duplicates can arise; updating by name
  // avoids them.
  Attribute Node::addAttribute(Text name, Text value) {
    if (isEmpty() || !name) return Attribute{ nullptr, nullptr };
    d->attributes.push_back(Data::Attr{ std::move(name), std::move(value) });
    return viewOf(d->attributes.back());
  }

  Attribute Node::updateAttribute(int i, const char* value, const char* newName) {
    return updateAttribute(i, copyText(value), copyText(newName));
  }

  // A null value leaves the attribute without one, whereas a null newName keeps the present name.
  Attribute Node::updateAttribute(int i, Text value, Text newName) {
    if (isEmpty() || i < 0 || i >= int(d->attributes.size())) return Attribute{ nullptr, nullptr };
    Data::Attr& a = d->attributes[i];
    a.value = std::move(value);
    if (newName) a.name = std::move(newName);
    return viewOf(a);
  }

  Attribute Node::updateAttribute(const char* name, const char* value) {
    return updateAttribute(name, copyText(value));
  }

  Attribute Node::updateAttribute(const char* name, Text value) {
    if (isEmpty()) return Attribute{ nullptr, nullptr };
    for (Data::Attr& a : d->attributes) {
      if (sameName(a.name.get(), name)) {
        a.value = std::move(value);
        return viewOf(a);
      }
    }
    return addAttribute(copyText(name), std::move(value));
  }

  void Node::deleteAttribute(int i) {
    if (isEmpty() || i < 0 || i >= int(d->attributes.size())) return;
    d->attributes.erase(d->attributes.begin() + i);
  }

  // Removes only the first match; a duplicate further on stays.
  void Node::deleteAttribute(const char* name) {
    if (isEmpty()) return;
    for (size_t i = 0; i < d->attributes.size(); i++) {
      if (sameName(d->attributes[i].name.get(), name)) {
        d->attributes.erase(d->attributes.begin() + i);
        return;
      }
    }
  }

  const char* Node::addText(const char* text, int position) {
    return addText(copyText(text), position);
  }

  const char* Node::addText(Text text, int position) {
    // Null is turned away before insertEntry, since an entry without its text would put list and
    // array out of step.
    if (isEmpty() || !text) return nullptr;
    int index = d->insertEntry(KindText, position);
    d->texts.insert(d->texts.begin() + index, std::move(text));
    return d->texts[index].get();
  }

  const char* Node::updateText(int i, const char* text) {
    return updateText(i, copyText(text));
  }

  // The order list needs no change because the text keeps its index. Pointers to the old string
  // become invalid.
  const char* Node::updateText(int i, Text text) {
    if (isEmpty() || i < 0 || i >= int(d->texts.size()) || !text) return nullptr;
    d->texts[i] = std::move(text);
    return d->texts[i].get();
  }

  const char* Node::updateText(const char* old, const char* text) {
    return updateText(old, copyText(text));
  }

  // old is a pointer obtained from this element, not text to search for. When it is unknown, the
  // new text goes to the end.
  const char* Node::updateText(const char* old, Text text) {
    if (isEmpty()) return nullptr;
    int i = d->indexOfText(old);
    return i >= 0 ? updateText(i, std::move(text)) : addText(std::move(text));
  }

  void Node::deleteText(int i) {
    if (isEmpty() || i < 0 || i >= int(d->texts.size())) return;
    d->removeEntry(KindText, i);
    d->texts.erase(d->texts.begin() + i);
  }

  // An unknown pointer becomes -1, which the range check of the other form ignores.
  void Node::deleteText(const char* text) {
    if (!isEmpty()) deleteText(d->indexOfText(text));
  }

  RawSection Node::addRaw(const char* value, RawKind kind, int position) {
    return addRaw(copyText(value), kind, position);
  }

  RawSection Node::addRaw(Text value, RawKind kind, int position) {
    // The kind serves as an index into rawDelimiters, so values outside that table are refused.
    if (isEmpty() || !value || kind < RawCdata || kind > RawPre)
      return RawSection{ nullptr, nullptr, nullptr };
    int index = d->insertEntry(KindRaw, position);
    d->raws.insert(d->raws.begin() + index, Data::Raw{ std::move(value), kind });
    return viewOf(d->raws[index]);
  }

  RawSection Node::updateRaw(int i, const char* value, RawKind kind) {
    return updateRaw(i, copyText(value), kind);
  }

  // Replaces value and kind together and keeps the place in the document order. When an argument
  // is refused, the old section stays.
  RawSection Node::updateRaw(int i, Text value, RawKind kind) {
    if (isEmpty() || i < 0 || i >= int(d->raws.size()) || !value ||
        kind < RawCdata || kind > RawPre)
      return RawSection{ nullptr, nullptr, nullptr };
    d->raws[i] = Data::Raw{ std::move(value), kind };
    return viewOf(d->raws[i]);
  }

  RawSection Node::updateRaw(const char* old, const char* value, RawKind kind) {
    return updateRaw(old, copyText(value), kind);
  }

  RawSection Node::updateRaw(const char* old, Text value, RawKind kind) {
    if (isEmpty()) return RawSection{ nullptr, nullptr, nullptr };
    int i = d->indexOfRaw(old);
    return i >= 0 ? updateRaw(i, std::move(value), kind) : addRaw(std::move(value), kind);
  }

  void Node::deleteRaw(int i) {
    if (isEmpty() || i < 0 || i >= int(d->raws.size())) return;
    d->removeEntry(KindRaw, i);
    d->raws.erase(d->raws.begin() + i);
  }

  void Node::deleteRaw(const char* value) {
    if (!isEmpty()) deleteRaw(d->indexOfRaw(value));
  }

  void Node::setName(const char* name) {
    setName(copyText(name));
  }

  // A null name makes the element unnamed: lookups by name then pass it by, and addNode takes its
  // children instead of the element.
  void Node::setName(Text name) {
    if (isEmpty()) return;
    d->name = std::move(name);
  }

  void Node::deleteNode() {
    if (!d) return;
    // Holds the data while the parent gives up its reference.
    Node keep(*this);
    d->detachFromParent();
    d->clear();
  }

  // The result is a root of its own and shares nothing with this tree.
  Node Node::copy() const {
    if (isEmpty()) return Node();
    return Node(d->deepCopy());
  }

}
