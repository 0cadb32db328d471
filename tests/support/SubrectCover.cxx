/*
 * Picks the commonest pixel value and splits the pixels unlike a given background into solid
 * rectangles that do not overlap. Pixels lie row by row without padding, so coverSubrects needs at
 * least width * height of them.
 */
#include "tests/support/SubrectCover.h"

#include <map>

namespace zortest {

uint32_t mostFrequent(const std::vector<uint32_t>& pixels)
{
  std::map<uint32_t, size_t> counts;
  for (uint32_t p : pixels)
    counts[p]++;
  uint32_t best = 0;
  size_t bestCount = 0;
  // The map runs in ascending order and only a greater count replaces the best, which settles
  // ties.
  for (const auto& entry : counts)
    if (entry.second > bestCount) {
      best = entry.first;
      bestCount = entry.second;
    }
  return best;
}

std::vector<Subrect> coverSubrects(const std::vector<uint32_t>& pixels, int width, int height,
                                   uint32_t background)
{
  std::vector<Subrect> out;
  std::vector<bool> covered(pixels.size(), false);
  auto at = [&](int x, int y) { return size_t(y) * width + x; };
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      uint32_t c = pixels[at(x, y)];
      if (c == background || covered[at(x, y)])
        continue;
      int w = 1;
      while (x + w < width && pixels[at(x + w, y)] == c && !covered[at(x + w, y)])
        w++;
      // The width is fixed before growing down: rows AAA and AAB give a 3x1 rectangle, then a 2x1
      // one.
      int h = 1;
      for (; y + h < height; h++) {
        bool rowMatches = true;
        for (int i = 0; i < w && rowMatches; i++)
          rowMatches = pixels[at(x + i, y + h)] == c && !covered[at(x + i, y + h)];
        if (!rowMatches)
          break;
      }
      for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++)
          covered[at(x + i, y + j)] = true;
      out.push_back({c, x, y, w, h});
    }
  }
  return out;
}

} // namespace zortest
