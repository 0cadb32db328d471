/*
 * Turns one entry of a share listing into bytes and back, and checks names that come from a peer.
 * read() takes the fields in exactly the order write() puts them, so a change to one needs the
 * same change in the other. Lengths from the peer are limited or read piecewise before memory is
 * spent on them, and the process-wide filter decides which attributes stay. read() does not call
 * validateName(); code that makes a local path of the name has to call it first.
 */
#include "libs/ft/ShareEntry.h"

#include "lib1/plat/Utf8.h"
#include "lib1/rdr/Exception.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace {

  std::atomic<ft::ShareEntry::AttributeFilter*> filter{nullptr};

  // Reads a value in pieces, so that a count larger than the message
  // allocates no more than the bytes that really arrive.
  void readValue(rdr::InStream* is, uint32_t length, std::vector<unsigned char>& out) {
    out.clear();
    while (out.size() < length) {
      // A length of 10000 is read as pieces of 4096, 4096 and 1808 bytes; a length of 0 reads
      // nothing and leaves the buffer empty.
      size_t n = std::min<size_t>(length - out.size(), 4096);
      size_t at = out.size();
      out.resize(at + n);
      const uint8_t* p = is->readBytes(out.data() + at, n);
      // The stream may answer with a pointer other than the buffer it was given; the bytes then
      // still have to be copied in.
      if (p != out.data() + at) memcpy(out.data() + at, p, n);
    }
  }

}

namespace ft {

  void setAttributeFilter(ShareEntry::AttributeFilter* f) { filter = f; }
  ShareEntry::AttributeFilter* attributeFilter() { return filter; }

  ShareEntry::ShareEntry() : name(""), flags(0), size(0), ctime(0), atime(0), mtime(0) {}

  ShareEntry::ShareEntry(const char* entryName, uint32_t f, uint64_t sz, uint64_t c, uint64_t a,
                         uint64_t m)
    : name(entryName ? entryName : ""), flags(f), size(sz), ctime(c), atime(a), mtime(m) {}

  ShareEntry::ShareEntry(const ShareEntry& o)
    : name(o.name), flags(o.flags), size(o.size), ctime(o.ctime), atime(o.atime), mtime(o.mtime) {
    // Cloned, so that the two entries share no attribute object and can end in either order.
    for (const FileAttributes* a : o.attributes) attributes.push_back(a->clone());
  }

  ShareEntry::~ShareEntry() {}

  void ShareEntry::write(rdr::OutStream* os) const {
    os->writeString(name.get());
    os->writeU64(size);
    os->writeU64(ctime);
    os->writeU64(atime);
    os->writeU64(mtime);
    os->writeU32(flags);
    os->writeU32(static_cast<uint32_t>(attributes.size()));
    for (const FileAttributes* a : attributes) a->write(os);
  }

  void ShareEntry::read(rdr::InStream* is) {
    uint32_t nameLength = is->readU32();
    // Checked before any byte of the name is read: 1024 passes, 1025 throws.
    if (nameLength > maxNameLength) throw rdr::StringTooLongException();
    std::vector<unsigned char> bytes;
    readValue(is, nameLength, bytes);
    // Kept as a C string, a name holding NUL would name another file.
    if (!bytes.empty() && memchr(bytes.data(), 0, bytes.size()))
      throw plat::Exception("Filename cannot contain a NUL character");
    // Ends the C string; it also keeps data() valid for an empty name, which becomes "".
    bytes.push_back(0);
    name = plat::String(reinterpret_cast<const char*>(bytes.data()));
    size = is->readU64();
    ctime = is->readU64();
    atime = is->readU64();
    mtime = is->readU64();
    flags = is->readU32();
    uint32_t count = is->readU32();
    // Loaded once, so that one entry is judged by the same filter throughout even if
    // setAttributeFilter() is called meanwhile.
    AttributeFilter* f = filter;
    std::vector<unsigned char> value;
    for (uint32_t i = 0; i < count; i++) {
      plat::String attrName = plat::String::adopt(is->readString8());
      int32_t signedLength = is->readS32();
      // A negative length counts as 0, so the attribute has an empty value and no value bytes are
      // taken from the stream.
      uint32_t length = signedLength < 0 ? 0 : static_cast<uint32_t>(signedLength);
      if (length > FileAttributes::maxValueLength)
        throw plat::ExceptionFmt("Attribute value of %u bytes is too long", length);
      if (f && !f->wants(attrName, length)) {
        // The refused value must still be consumed, or the next attribute's name would be read
        // from the middle of it.
        is->skip(length);
        continue;
      }
      readValue(is, length, value);
      std::unique_ptr<FileAttributes> a(
        new FileAttributes(attrName, value.data(), static_cast<int>(value.size())));
      // Ownership passes to the list only on acceptance; a refused attribute is freed by the
      // unique_ptr.
      if (!f || f->accept(*a)) attributes.push_back(a.release());
    }
  }

  // Walks the name from slash to slash. "", "/a", "a//b" and "a/" each hold an empty component and
  // throw, as does "a/../b" at its second component, while "..." and ".rc" pass.
  void ShareEntry::validateName() const {
    const char* text = name.get() ? name.get() : "";
    if (!plat::isValidUtf8(text)) throw plat::BadUtf8("%s", "Invalid UTF-8 filename");
    const char* p = text;
    for (;;) {
      const char* slash = strchr(p, '/');
      size_t len = slash ? static_cast<size_t>(slash - p) : strlen(p);
      if (len == 0) throw plat::Exception("Filename cannot contain empty path components");
      if ((len == 1 && p[0] == '.') || (len == 2 && p[0] == '.' && p[1] == '.'))
        throw plat::Exception("Filename cannot be . or ..");
      if (!slash) return;
      p = slash + 1;
    }
  }

}
