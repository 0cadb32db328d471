/*
 * Registers the compiled-in files during static initialisation, from a file-level object's
 * constructor, so start-up code need not call it.
 */
#include "libs/gaxVwr/EmbeddedFiles.h"

#include "lib2/qnutil/Resource.h"

namespace gaxVwr {

  void registerEmbeddedResources() {
    for (int i = 0; i < embeddedFileCount; i++)
      qnutil::registerResource(embeddedFiles[i].name, embeddedFiles[i].size, embeddedFiles[i].data);
  }

  namespace {

    struct Registrar {
      Registrar() { registerEmbeddedResources(); }
    } registrar;

  }

}
