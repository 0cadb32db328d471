#ifndef LIB2_QNUTIL_RESOURCE_H
#define LIB2_QNUTIL_RESOURCE_H

namespace qnutil {

  // The bytes of a file compiled into the program. The registry does not
  // own them: they are constant data that live as long as the process.
  struct Resource {
    int size;
    const void* data;
  };

  // Enters the file under name (case-sensitive), replacing the size and
  // bytes of an earlier entry of that name. Safe from static initialisers.
  void registerResource(const char* name, int size, const void* data);
  // The registered file, or size 0 and a null pointer when name is absent.
  Resource findResource(const char* name);

}

#endif
