#ifndef LIB2_PLAT_XMLCONFIG_H
#define LIB2_PLAT_XMLCONFIG_H

// A parameter set as an XML document and back: the "-help xml" dump, and
// configurations built from such documents.

#include "lib1/plat/Configuration.h"
#include "lib1/plat/String.h"

namespace plat {

  class XmlConfig {
  public:
    // Chooses which parameters of a document to create.
    class Filter {
    public:
      virtual ~Filter() {}
      virtual bool accept(const char* name, const char* description, const char* typeName,
                          bool advanced) = 0;
    };

    // The document of every visible parameter of conf and its children,
    // sorted by name. With useKeys, a parameter with a description key is
    // written with "locDesc" and the key. Secret values show as "<hidden>".
    static String write(const Configuration* conf, bool useKeys);

    // Replaces the parameters of conf by fresh ones, owned by conf, that the
    // document describes. Throws "XML error %i:%i %s" for a document that
    // does not parse cleanly and "Incompatible XML config" for one that does
    // not describe parameters; parameters made before the error stay.
    static void read(Configuration* conf, const char* document, Filter* filter = nullptr);
  };

}

#endif
