#ifndef LIBS_GAXVWR_EMBEDDEDFILES_H
#define LIBS_GAXVWR_EMBEDDEDFILES_H

namespace gaxVwr {

  // One file compiled into the program.
  struct EmbeddedFile {
    const char* name;
    int size;
    const unsigned char* data;
  };

  // The program's images and fonts, in registration order (generated from
  // embedded/files.txt at build time).
  extern const EmbeddedFile embeddedFiles[];
  extern const int embeddedFileCount;

  // Enters every embedded file into the resource registry; runs once
  // before main.
  void registerEmbeddedResources();

}

#endif
