// Drawing a 2000-character paragraph in "helv15" into a 32-bit buffer, line
// by line as a dialog draws wrapped text. items_per_second counts glyphs.

#include "lib2/qnutil/Font.h"
#include "lib2/rfb/ManagedPixelBuffer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

  std::string paragraph() {
    const char* words[] = {"The", "viewer", "draws", "its", "own", "text,", "na\u00efve", "caf\u00e9",
                           "\u00fcber", "50\u20ac", "and", "quick", "glyphs", "of", "every", "width;"};
    std::string text;
    size_t glyphs = 0;
    // Whole words are added until at least 2000 glyphs are counted, so the text may end a few
    // over. The 16 must stay equal to the number of words.
    for (int i = 0; glyphs < 2000; i++) {
      std::string w = words[i % 16];
      if (!text.empty()) {
        text += ' ';
        glyphs++;
      }
      text += w;
      const char* p = w.c_str();
      unsigned c;
      while (qnutil::nextCodePoint(p, nullptr, c)) glyphs++;
    }
    return text;
  }

  void drawParagraph(benchmark::State& state) {
    plat::LinkedPtr<qnutil::Font> font = qnutil::Font::get("helv15");
    std::string text = paragraph();
    std::vector<plat::String> lines;
    font->wrapText(text.c_str(), 600, lines);
    // Counted again over the wrapped lines, since these are the strings drawn and the rate has to
    // match them.
    size_t glyphs = 0;
    for (const plat::String& l : lines) {
      const char* p = l.get();
      unsigned c;
      while (qnutil::nextCodePoint(p, nullptr, c)) glyphs++;
    }
    // A width of 620 leaves 10 pixels on either side of the 600-pixel wrap width, as the pen
    // starts at x = 10. The height gives each line one row of text.
    rfb::ManagedPixelBuffer pb(rfb::PixelFormat::argb8888(),
                               rfb::Point(620, int(lines.size()) * font->height));
    for (auto _ : state) {
      rfb::Point pen(10, 0);
      for (const plat::String& l : lines) {
        font->drawText(&pb, l.get(), &pen, 0xff000000);
        pen.y += font->height;
      }
      benchmark::DoNotOptimize(pb.getPixel(rfb::Point(10, 5)));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(glyphs));
  }

}

BENCHMARK(drawParagraph)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
