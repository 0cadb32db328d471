/*
 * Loads a named image at a chosen size: the constructor has find settle size and leave a file
 * open, and load paints that file, scaling only when its size differs.
 */
#include "lib2/qnutil/NamedImageLoader.h"

#include "lib2/qnutil/Resource.h"
#include "lib2/qnutil/ScaledImageLoader.h"

#include <cstdio>

namespace qnutil {

  NamedImageLoader::NamedImageLoader(const char* name, rfb::Point size_, bool premultiply_)
    : size(size_), premultiply(premultiply_) {
    find(name, size);
  }

  bool NamedImageLoader::open(const char* name) {
    char fileName[256];
    snprintf(fileName, sizeof(fileName), "%s.png", name);
    Resource r = findResource(fileName);
    if (!r.data) return false;
    // Replaced only once the resource is found, so a failed try keeps the earlier file.
    file.reset(new PngFile(r.size, r.data, premultiply, fileName));
    return true;
  }

  void NamedImageLoader::load(rfb::FullFramePixelBuffer* pb, const rfb::Point& pos) {
    if (file->getSize() == size) {
      file->load(pb, pos);
      return;
    }
    ScaledImageLoader scaled(file.get(), size);
    scaled.load(pb, pos);
  }

}
