/*
 * Creates embedded images by name and shares them through a process-wide multimap. A lookup walks
 * the entries of one name and, only when none fits, decodes a new buffer through NamedImageLoader.
 * Nothing here removes an entry, so an image stays in memory even after its last user lets go.
 */
#include "lib2/qnutil/NamedImagePixelBuffer.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/plat/String.h"
#include "lib2/qnutil/NamedImageLoader.h"

#include <map>

namespace qnutil {

  namespace {

    plat::LogWriter vlog("NamedImagePixelBuffer");

    typedef std::multimap<plat::String, plat::LinkedPtr<NamedImagePixelBuffer>, plat::StrLess>
      ImageCache;

    ImageCache& cache() {
      static ImageCache images;
      return images;
    }

  }

  NamedImagePixelBuffer::NamedImagePixelBuffer(const char* name, rfb::Point size)
    : naturalSize(size.x == 0 && size.y == 0) {
    if (!name || !*name) return;
    try {
      NamedImageLoader loader(name, size, true);
      setPF(loader.getPF());
      setSize(loader.getSize());
      loader.load(this, rfb::Point(0, 0));
    } catch (plat::Exception& e) {
      vlog.debug("%s", e.str());
    }
  }

  plat::LinkedPtr<NamedImagePixelBuffer> NamedImagePixelBuffer::get(const char* name,
                                                                    rfb::Point size) {
    ImageCache& images = cache();
    bool natural = size.x == 0 && size.y == 0;
    auto range = images.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) {
      NamedImagePixelBuffer* image = it->second.get();
      // The natural size is unknown before loading, so such a request can only compare the flag. A
      // natural image that came out 16 x 16 also serves a 16 x 16 request.
      if (natural ? image->naturalSize
                  : image->width() == size.x && image->height() == size.y)
        return it->second;
    }
    plat::LinkedPtr<NamedImagePixelBuffer> made(new NamedImagePixelBuffer(name, size));
    images.emplace_hint(range.second, plat::String(name), made);
    return made;
  }

}
