#ifndef LIBS_FT_PARTIALSHAREENUM_H
#define LIBS_FT_PARTIALSHAREENUM_H

#include "libs/ft/FileProxy.h"
#include "libs/ft/MsgWriter.h"

namespace ft {

  // The part of a share below one folder to a depth, as a listing lists it:
  // an entry deeper than the depth shows as its ancestor at the limit, made
  // up once.
  class PartialShareEnum : public MsgWriter::ShareEnum {
  public:
    // depth 0: unlimited. Starts at entries[start].
    PartialShareEnum(const ManagedVector<FileProxy>* entries, size_t start, const char* relName,
                     uint32_t depth);

    ShareEntry* current() override;
    void advance() override;
    size_t position() const { return cursor; }

  private:
    void seek();

    const ManagedVector<FileProxy>* entries;
    size_t cursor;
    plat::String relName;
    int depth;
    bool synthesized;
    ShareEntry dirEntry;
  };

}

#endif
