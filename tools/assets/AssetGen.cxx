// Makes the program's embedded images and bitmap fonts: icons drawn from
// simple shapes, fonts rendered from DejaVu Sans with FreeType as 1-bit
// glyphs. The output is the same byte for byte on every run.
//
//   assetgen FONTDIR OUTDIR

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

  // main sets both folders from its arguments before anything reads them: writeFile() puts outDir
  // before each file name, and font() looks for its faces in fontDir.
  std::string outDir, fontDir;
  // main initialises this library handle before it opens a face; font() opens its own faces from
  // the same handle.
  FT_Library ft;

  // ---------------------------------------------------------------- files

  void writeFile(const std::string& name, const std::vector<uint8_t>& data) {
    // The folder has to exist already, since fopen creates the file but no folders on the way to
    // it.
    std::string path = outDir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    // fclose is checked too, because buffered bytes may reach the disk only then and a full disk
    // would show up there. The tests run left to right, so a file that didn't open is never
    // written to.
    if (!f || fwrite(data.data(), 1, data.size(), f) != data.size() || fclose(f) != 0)
      throw std::runtime_error("cannot write " + path);
  }

  // Compresses the whole input in one call and returns just the bytes produced. Any zlib failure
  // throws, so a truncated stream is never returned.
  std::vector<uint8_t> gzip(const std::vector<uint8_t>& in) {
    z_stream zs{};
    // windowBits 31: a gzip member with no name and time 0.
    if (deflateInit2(&zs, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::runtime_error("deflateInit2");
    // A single deflate() with Z_FINISH ends the stream only if the output buffer is large enough
    // from the start. deflateBound gives the worst case for the settings made just above, so it
    // has to come after deflateInit2.
    std::vector<uint8_t> out(deflateBound(&zs, in.size()) + 64);
    // zlib declares its input pointer without const; it only reads from it.
    zs.next_in = const_cast<uint8_t*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
  }

  // ---------------------------------------------------------------- images

  struct Rgba {
    double r, g, b, a;  // 0..1, not premultiplied
  };

  // hex is 0xRRGGBB, each byte scaled to 0..1: 0xf0c020 gives red 240 / 255 = 0.94, green 0.75 and
  // blue 0.13. Opacity isn't part of the number and comes in as a.
  Rgba rgb(int hex, double a = 1) {
    return {((hex >> 16) & 255) / 255.0, ((hex >> 8) & 255) / 255.0, (hex & 255) / 255.0, a};
  }

  // A picture drawn in a unit square (or rectangle) scaled to its pixels;
  // every shape is sampled 4 x 4 times per pixel.
  class Canvas {
  public:
    // Starts fully transparent, so whatever no shape touches stays see-through in the picture.
    Canvas(int w, int h) : w(w), h(h), px(size_t(w) * h, Rgba{0, 0, 0, 0}) {}

    // inside(x, y) in units of the canvas's height (0..1 from the top).
    void fill(const std::function<bool(double, double)>& inside, Rgba c) {
      const int n = 4;
      for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
          int hits = 0;
          for (int sy = 0; sy < n; sy++)
            for (int sx = 0; sx < n; sx++)
              hits += inside((x + (sx + 0.5) / n) / h, (y + (sy + 0.5) / n) / h);
          if (hits) blend(x, y, c, double(hits) / (n * n));
        }
      }
    }

    // Source-over blending for colours that aren't premultiplied. White at half coverage gives
    // white with alpha 0.5 on a clear pixel, but mid grey with alpha 1 on solid 0 black. A colour
    // with alpha 0 changes nothing. x and y must lie on the canvas, as they aren't checked here.
    void blend(int x, int y, Rgba c, double coverage) {
      Rgba& d = px[size_t(y) * w + x];
      double a = c.a * coverage;
      double outA = a + d.a * (1 - a);
      // Both layers are clear, and the divisions below would be by zero.
      if (outA <= 0) return;
      d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
      d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
      d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
      // Stored last, because the three colour lines still need the old alpha of the pixel.
      d.a = outA;
    }

    // Shapes, in canvas units.
    void rect(double x0, double y0, double x1, double y1, Rgba c) {
      // The right and lower edges are exclusive, so two rectangles that share an edge never both
      // claim a sample.
      fill([=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, c);
    }
    void roundRect(double x0, double y0, double x1, double y1, double rad, Rgba c) {
      fill([=](double x, double y) {
        if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
        // The point is clamped to the rectangle shrunk by rad on each side, then its distance to
        // the clamped point is compared with rad. Along a straight side only one axis differs, and
        // in a corner both do, which gives the quarter circle. rad may be at most half the shorter
        // side.
        double cx = std::min(std::max(x, x0 + rad), x1 - rad);
        double cy = std::min(std::max(y, y0 + rad), y1 - rad);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= rad * rad;
      }, c);
    }
    void circle(double cx, double cy, double rad, Rgba c) {
      fill([=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= rad * rad; }, c);
    }
    void ring(double cx, double cy, double rad, double width, Rgba c,
              double fromDeg = 0, double toDeg = 360) {
      fill([=](double x, double y) {
        // The band is centred on rad, half of width to each side: rad 0.17 with width 0.08 covers
        // distances 0.13 to 0.21.
        double d = std::hypot(x - cx, y - cy);
        if (d > rad + width / 2 || d < rad - width / 2) return false;
        // y grows downwards, so cy - y turns it round: 0 degrees points right, 90 up, and angles
        // grow counterclockwise.
        double ang = std::atan2(cy - y, x - cx) * 180 / M_PI;
        if (ang < 0) ang += 360;
        // When fromDeg is the larger, the arc runs through 0: 120 to 60 draws the long way round
        // and leaves a gap of 60 degrees at the top.
        return fromDeg <= toDeg ? ang >= fromDeg && ang <= toDeg : ang >= fromDeg || ang <= toDeg;
      }, c);
    }
    // A straight stroke with round ends.
    void line(double x0, double y0, double x1, double y1, double width, Rgba c) {
      fill([=](double x, double y) {
        double dx = x1 - x0, dy = y1 - y0;
        // t is where the sample projects onto the segment, 0 at the first end and 1 at the second.
        // Clamping it makes samples beyond an end measure their distance to that end point, which
        // produces the round caps; the stroke thus reaches width / 2 past both ends.
        double t = ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy);
        t = std::min(1.0, std::max(0.0, t));
        double ex = x0 + t * dx - x, ey = y0 + t * dy - y;
        return ex * ex + ey * ey <= width * width / 4;
      }, c);
    }
    // p holds x, y pairs; three points make two strokes, joined by their round ends. Each stroke
    // is blended on its own, so a translucent colour would come out denser at the joints.
    void polyline(const std::vector<double>& p, double width, Rgba c) {
      for (size_t i = 0; i + 3 < p.size(); i += 2) line(p[i], p[i + 1], p[i + 2], p[i + 3], width, c);
    }
    // Even-odd fill of a closed polygon.
    void polygon(const std::vector<double>& p, Rgba c) {
      // p can be captured by reference because fill() is done with the function before it returns.
      fill([&p](double x, double y) {
        bool in = false;
        size_t n = p.size() / 2;
        // j trails i and starts at the last point, so the edge from the last point back to the
        // first is included and callers needn't repeat it.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
          double xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
          // Counts the edges crossed to the right of the sample; an odd number means inside. The
          // first test also rules out horizontal edges, whose yj - yi would be a division by zero.
          if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
      }, c);
    }
    // A character of the bold face, centred on (cx, cy), em size in units.
    void glyph(unsigned code, double cx, double cy, double em, Rgba c);

    int w, h;
    std::vector<Rgba> px;
  };

  // main opens this face before any icon is drawn and it stays open for the whole run.
  // Canvas::glyph() sets its pixel size anew on each call.
  FT_Face boldFace;

  void Canvas::glyph(unsigned code, double cx, double cy, double em, Rgba c) {
    // em is a share of the canvas height: 0.7 on 48 pixels asks for a 34 pixel face. The size is
    // kept at 1 or more.
    FT_Set_Pixel_Sizes(boldFace, 0, std::max(1, int(std::lround(em * h))));
    if (FT_Load_Char(boldFace, code, FT_LOAD_RENDER)) throw std::runtime_error("glyph");
    FT_GlyphSlot s = boldFace->glyph;
    const FT_Bitmap& bm = s->bitmap;
    // Centres the inked bitmap, not the advance width, so a narrow mark such as '!' stands in the
    // middle of its sign.
    int x0 = int(std::lround(cx * h - bm.width / 2.0));
    int y0 = int(std::lround(cy * h - bm.rows / 2.0));
    for (unsigned y = 0; y < bm.rows; y++)
      for (unsigned x = 0; x < bm.width; x++) {
        // The rendered bitmap has grey levels 0 to 255, used as coverage.
        int v = bm.buffer[y * bm.pitch + x];
        int px_ = x0 + int(x), py = y0 + int(y);
        // Pixels of the character that fall off the canvas are dropped, since blend() doesn't
        // check its position.
        if (v && px_ >= 0 && py >= 0 && px_ < w && py < h) blend(px_, py, c, v / 255.0);
      }
  }

  // Chooses the PNG colour type for the picture: grey with alpha when
  // every pixel is grey, a 4-bit palette for up to 16 colours, an 8-bit
  // one for up to 256 colours in small pictures, else RGBA.
  std::vector<uint8_t> encode(const Canvas& cv) {
    // Ordered by all four channels so that it can be a key in the set and the map below. The
    // sorted order also fixes the palette indices, independent of where a colour first appears.
    struct Px {
      uint8_t r, g, b, a;
      bool operator<(const Px& o) const {
        return std::tie(r, g, b, a) < std::tie(o.r, o.g, o.b, o.a);
      }
    };
    std::vector<Px> q;
    bool grey = true;
    for (const Rgba& p : cv.px) {
      auto to8 = [](double v) { return uint8_t(std::lround(std::min(1.0, std::max(0.0, v)) * 255)); };
      Px v{to8(p.r), to8(p.g), to8(p.b), to8(p.a)};
      // A clear pixel may still carry a colour nobody sees. Zeroing it keeps such pixels from
      // using up palette entries or making a grey picture count as coloured.
      if (v.a == 0) v = {0, 0, 0, 0};
      grey = grey && v.r == v.g && v.g == v.b;
      q.push_back(v);
    }
    std::set<Px> colours(q.begin(), q.end());
    // These are PNG's colour type numbers: 6 is RGBA, 4 grey with alpha, 3 palette. Grey is tested
    // first, so a grey picture never gets a palette even with few colours.
    int type = 6, depth = 8;
    if (grey) type = 4;
    else if (colours.size() <= 16) type = 3, depth = 4;
    else if (colours.size() <= 256 && cv.w * cv.h <= 32 * 32) type = 3;

    std::vector<uint8_t> out;
    png_structp pp = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop ip = png_create_info_struct(pp);
    if (setjmp(png_jmpbuf(pp))) throw std::runtime_error("png");
    // The PNG is collected in out instead of a FILE. The flush function does nothing but has to be
    // given: with a null one libpng falls back to its own, which takes the io pointer for a FILE.
    png_set_write_fn(pp, &out, [](png_structp p, png_bytep d, png_size_t n) {
      auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
      o->insert(o->end(), d, d + n);
    }, [](png_structp) {});
    png_set_compression_level(pp, 9);
    png_set_IHDR(pp, ip, cv.w, cv.h, depth, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::map<Px, int> index;
    if (type == 3) {
      std::vector<png_color> plte;
      std::vector<png_byte> trns;
      bool anyAlpha = false;
      for (const Px& c : colours) {
        // The index is the number of entries so far, so it matches the position at which the
        // colour is appended to plte and trns.
        index[c] = int(plte.size());
        plte.push_back({c.r, c.g, c.b});
        trns.push_back(c.a);
        anyAlpha = anyAlpha || c.a != 255;
      }
      png_set_PLTE(pp, ip, plte.data(), int(plte.size()));
      // The transparency table is written only if some entry isn't fully opaque.
      if (anyAlpha) png_set_tRNS(pp, ip, trns.data(), int(trns.size()), nullptr);
    }
    // Writes the header chunks, so the palette and its transparency have to be set before this
    // call.
    png_write_info(pp, ip);
    for (int y = 0; y < cv.h; y++) {
      std::vector<uint8_t> row;
      for (int x = 0; x < cv.w; x++) {
        const Px& v = q[size_t(y) * cv.w + x];
        // At depth 4 two pixels share a byte, the left one in the high half: indices 2 and 5
        // become 0x25. With an odd width, such as 17, the last byte keeps a zero low half.
        if (type == 4) row.insert(row.end(), {v.r, v.a});
        else if (type == 6) row.insert(row.end(), {v.r, v.g, v.b, v.a});
        else if (depth == 8) row.push_back(uint8_t(index[v]));
        else if (x % 2 == 0) row.push_back(uint8_t(index[v] << 4));
        else row.back() |= uint8_t(index[v]);
      }
      png_write_row(pp, row.data());
    }
    png_write_end(pp, ip);
    png_destroy_write_struct(&pp, &ip);
    return out;
  }

  // ---------------------------------------------------------------- icons

  const Rgba white = rgb(0xffffff), black = rgb(0x202020), grey = rgb(0x808080),
             blue = rgb(0x2f6fc0), red = rgb(0xd03030), green = rgb(0x30a040),
             yellow = rgb(0xf0c020), paper = rgb(0xf4f4f4), navy = rgb(0x1d3a66);

  typedef std::function<void(Canvas&)> Drawing;

  // Frame, screen, neck and foot; callers draw their symbol on top afterwards.
  void monitor(Canvas& c, Rgba screen) {
    c.roundRect(0.06, 0.12, 0.94, 0.74, 0.06, black);
    c.rect(0.12, 0.18, 0.88, 0.68, screen);
    c.rect(0.42, 0.74, 0.58, 0.86, black);
    c.roundRect(0.26, 0.84, 0.74, 0.94, 0.03, black);
  }

  // A grey sheet with a paper-coloured one 0.04 smaller on top leaves the outline; the last
  // triangle is the folded corner.
  void document(Canvas& c) {
    c.polygon({0.18, 0.06, 0.62, 0.06, 0.84, 0.28, 0.84, 0.94, 0.18, 0.94}, grey);
    c.polygon({0.22, 0.10, 0.60, 0.10, 0.80, 0.30, 0.80, 0.90, 0.22, 0.90}, paper);
    c.polygon({0.60, 0.10, 0.80, 0.30, 0.60, 0.30}, rgb(0xc8c8c8));
  }

  void folder(Canvas& c, Rgba colour) {
    c.roundRect(0.06, 0.18, 0.46, 0.36, 0.04, colour);
    c.roundRect(0.06, 0.26, 0.94, 0.86, 0.05, colour);
    c.roundRect(0.06, 0.36, 0.94, 0.86, 0.05, rgb(0xf2c250));
  }

  void cross(Canvas& c, double inset, double width, Rgba colour) {
    c.line(inset, inset, 1 - inset, 1 - inset, width, colour);
    c.line(1 - inset, inset, inset, 1 - inset, width, colour);
  }

  void check(Canvas& c, Rgba colour, double width) {
    c.polyline({0.28, 0.52, 0.44, 0.68, 0.72, 0.34}, width, colour);
  }

  // The shackle is the upper half of a ring, with straight legs below its ends. Closed, its centre
  // is 0.5 and the legs start at 0.5 - 0.21 = 0.29 and 0.5 + 0.13 = 0.63. Open, it moves to 0.66
  // and only the right leg, from 0.79, is drawn, so the left end hangs free. The body comes later
  // and covers the feet of the closed legs.
  void padlock(Canvas& c, bool open, Rgba body) {
    c.ring(open ? 0.66 : 0.5, 0.38, 0.17, 0.08, grey, 0, 180);
    c.rect(open ? 0.79 : 0.29, 0.38, open ? 0.87 : 0.37, 0.48, grey);
    if (!open) c.rect(0.63, 0.38, 0.71, 0.48, grey);
    c.roundRect(0.22, 0.46, 0.78, 0.88, 0.06, body);
    c.circle(0.5, 0.62, 0.06, black);
    c.rect(0.47, 0.62, 0.53, 0.76, black);
  }

  void statusCircle(Canvas& c, Rgba colour, unsigned mark) {
    c.circle(0.5, 0.5, 0.46, colour);
    c.glyph(mark, 0.5, 0.5, 0.7, white);
  }

  void warningTriangle(Canvas& c) {
    c.polygon({0.5, 0.06, 0.96, 0.90, 0.04, 0.90}, yellow);
    c.glyph('!', 0.5, 0.58, 0.55, black);
  }

  void gear(Canvas& c, Rgba colour) {
    for (int i = 0; i < 8; i++) {
      // Eight teeth, 45 degrees apart. They begin at 0.2, well inside the hub's radius of 0.32, so
      // no gap shows between tooth and hub.
      double a = i * M_PI / 4;
      c.line(0.5 + 0.2 * std::cos(a), 0.5 + 0.2 * std::sin(a), 0.5 + 0.42 * std::cos(a),
             0.5 + 0.42 * std::sin(a), 0.14, colour);
    }
    c.circle(0.5, 0.5, 0.32, colour);
    c.circle(0.5, 0.5, 0.13, rgb(0xffffff, 0));
  }

  // The spinner: twelve spokes, the brightest at the frame's own angle.
  Drawing spinner(int frame, Rgba colour) {
    return [=](Canvas& c) {
      for (int k = 0; k < 12; k++) {
        // Spoke 0 points straight up and the numbers go clockwise, as y grows downwards.
        double a = (k * 30 - 90) * M_PI / 180;
        Rgba s = colour;
        // Opacity falls with the distance behind the frame's spoke: the spoke itself has 1, the
        // one before it 0.15 + 0.85 * 11 / 12 = 0.93, the one after it 0.22. Adding 12 keeps the
        // remainders from going negative, for frames 0 to 11.
        s.a = 0.15 + 0.85 * ((k - frame + 12) % 12 == 0 ? 1 : (12 - (frame - k + 12) % 12) / 12.0);
        c.line(0.5 + 0.22 * std::cos(a), 0.5 + 0.22 * std::sin(a), 0.5 + 0.42 * std::cos(a),
               0.5 + 0.42 * std::sin(a), 0.09, s);
      }
    };
  }

  Drawing tcpConnect(bool online) {
    return [=](Canvas& c) {
      monitor(c, rgb(0x6fa8e0));
      c.line(0.30, 0.43, 0.70, 0.43, 0.08, white);
      c.polygon({0.62, 0.33, 0.76, 0.43, 0.62, 0.53}, white);
      if (online) c.circle(0.80, 0.78, 0.18, green);
    };
  }

  // The clear (0 alpha) hole of the gear must cut: draw it by replacing.
  void clearCircle(Canvas& c, double cx, double cy, double rad) {
    // Tests pixel centres only and overwrites the pixel, so the edge is hard. It has to run after
    // the shapes it cuts into.
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++) {
        double dx = (x + 0.5) / c.h - cx, dy = (y + 0.5) / c.h - cy;
        if (dx * dx + dy * dy <= rad * rad) c.px[size_t(y) * c.w + x] = Rgba{0, 0, 0, 0};
      }
  }

  // Three keys, Ctrl and Alt above, Del below, each with its initial.
  // Below 20 pixels a glyph's antialiasing blurs it, so the letters come
  // from a 3 x 5 pixel font there and the keys sit on whole pixels.
  void ctrlAltDel(Canvas& c) {
    struct Key {
      double x, y;
      unsigned letter;
    } keys[] = {{0, 0, 'C'}, {0.5, 0, 'A'}, {0.25, 0.5, 'D'}};
    static const std::map<unsigned, std::vector<const char*>> small = {
      {'C', {"###", "#..", "#..", "#..", "###"}},
      {'A', {".#.", "#.#", "###", "#.#", "#.#"}},
      {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    };
    // One pixel in canvas units. At 16 pixels each key is 8 pixels wide, with a one pixel edge
    // around a 6 x 6 face.
    double px = 1.0 / c.h;
    for (const Key& k : keys) {
      double x0 = k.x, y0 = k.y, x1 = k.x + 0.5, y1 = k.y + 0.5;
      bool tiny = c.h < 20;
      // At the small size a grey edge keeps the letter apart from it.
      c.roundRect(x0, y0, x1, y1, 2 * px, tiny ? grey : black);
      c.rect(x0 + px, y0 + px, x1 - px, y1 - px, paper);
      // The key's lower edge, as a key cap's shadow.
      if (!tiny) c.rect(x0 + px, y1 - 2 * px, x1 - px, y1 - px, rgb(0xb8b8b8));
      if (tiny) {
        const std::vector<const char*>& rows = small.at(k.letter);
        // Two columns and one row in from the key's corner: for D at height 16 the corner is (4,
        // 8) and the letter fills columns 6 to 8 and rows 9 to 13.
        int left = int(std::lround(x0 * c.h)) + 2, top = int(std::lround(y0 * c.h)) + 1;
        for (int y = 0; y < 5; y++)
          for (int x = 0; x < 3; x++)
            if (rows[size_t(y)][x] == '#') c.blend(left + x, top + y, black, 1);
      } else {
        // Half a pixel higher than the key's middle, because the shadow takes one row from the
        // bottom of the face.
        c.glyph(k.letter, (x0 + x1) / 2, (y0 + y1) / 2 - px / 2, 0.36, black);
      }
    }
  }

  std::map<std::string, Drawing> toolbarIcons() {
    return {
      {"new", [](Canvas& c) {
         document(c);
         c.line(0.62, 0.58, 0.62, 0.90, 0.10, green);
         c.line(0.46, 0.74, 0.78, 0.74, 0.10, green);
       }},
      {"save", [](Canvas& c) {
         c.roundRect(0.08, 0.08, 0.92, 0.92, 0.06, navy);
         c.rect(0.24, 0.08, 0.76, 0.38, paper);
         c.rect(0.58, 0.13, 0.68, 0.32, navy);
         c.roundRect(0.20, 0.54, 0.80, 0.92, 0.03, white);
       }},
      {"close", [](Canvas& c) { cross(c, 0.2, 0.16, red); }},
      {"options", [](Canvas& c) {
         gear(c, grey);
         clearCircle(c, 0.5, 0.5, 0.13);
       }},
      {"fullScreen", [](Canvas& c) {
         c.rect(0.2, 0.2, 0.8, 0.8, rgb(0x6fa8e0));
         for (int i = 0; i < 4; i++) {
           // i runs over the four corners: the low bit picks left or right, the high bit top or
           // bottom. The strokes go from the corner back towards the middle, so sx and sy are
           // subtracted.
           double sx = i % 2 ? 1 : -1, sy = i / 2 ? 1 : -1;
           double x = 0.5 + sx * 0.42, y = 0.5 + sy * 0.42;
           c.line(x, y, x - sx * 0.22, y, 0.08, black);
           c.line(x, y, x, y - sy * 0.22, 0.08, black);
         }
       }},
      {"ctrlAltDel", ctrlAltDel},
      {"info", [](Canvas& c) { statusCircle(c, blue, 'i'); }},
      {"chatTb", [](Canvas& c) {
         c.roundRect(0.06, 0.12, 0.94, 0.70, 0.12, blue);
         c.polygon({0.24, 0.66, 0.44, 0.66, 0.20, 0.92}, blue);
         for (int i = 0; i < 3; i++) c.circle(0.30 + i * 0.2, 0.41, 0.06, white);
       }},
      {"ftTb", [](Canvas& c) {
         folder(c, rgb(0xd8a030));
         c.line(0.36, 0.48, 0.36, 0.78, 0.08, navy);
         c.polygon({0.26, 0.56, 0.36, 0.44, 0.46, 0.56}, navy);
         c.line(0.64, 0.46, 0.64, 0.76, 0.08, navy);
         c.polygon({0.54, 0.68, 0.64, 0.80, 0.74, 0.68}, navy);
       }},
    };
  }

  // kind is also part of the file name that icons() builds. A word not handled here leaves a plain
  // disc.
  Drawing ftButton(const std::string& kind, bool active) {
    return [=](Canvas& c) {
      c.circle(0.5, 0.5, 0.46, active ? blue : rgb(0xb0b0b0));
      if (kind == "Close") cross(c, 0.32, 0.10, white);
      if (kind == "Pause") {
        c.rect(0.34, 0.28, 0.45, 0.72, white);
        c.rect(0.55, 0.28, 0.66, 0.72, white);
      }
      if (kind == "Play") c.polygon({0.38, 0.26, 0.74, 0.5, 0.38, 0.74}, white);
      if (kind == "Retry") {
        c.ring(0.5, 0.5, 0.2, 0.08, white, 120, 60);
        c.polygon({0.60, 0.22, 0.78, 0.30, 0.62, 0.42}, white);
      }
    };
  }

  Drawing cloud(Rgba colour, bool slash) {
    return [=](Canvas& c) {
      // The shape is laid out for a canvas 1.444 units wide, with 0.722 as its middle. X() shrinks
      // and recentres it for other proportions: at 16 x 16, s is 0.69 and X(0.45) is 0.31. Radii
      // shrink with s, but the heights of the centres stay.
      double u = double(c.w) / c.h;  // width in units of the height
      double s = u / 1.444;          // the cloud fills a 26 x 18 box
      auto X = [=](double v) { return u / 2 + (v - 0.722) * s; };
      c.circle(X(0.45), 0.62, 0.24 * s, colour);
      c.circle(X(0.80), 0.46, 0.32 * s, colour);
      c.circle(X(1.08), 0.64, 0.22 * s, colour);
      c.rect(X(0.45), 0.62, X(1.08), 0.62 + 0.24 * s, colour);
      if (slash) c.line(X(0.25), 0.92, X(1.20), 0.10, 0.10, red);
    };
  }

  struct Icon {
    std::string name;
    int w, h;
    Drawing draw;
  };

  // Only describes the pictures; main draws and writes them one at a time.
  std::vector<Icon> icons() {
    std::vector<Icon> out;
    auto add = [&out](std::string name, int w, int h, Drawing d) { out.push_back({name, w, h, d}); };
    add("tcpConnect.png", 16, 16, tcpConnect(false));
    add("tcpConnect@2x.png", 32, 32, tcpConnect(false));
    add("tcpConnectOnline.png", 16, 16, tcpConnect(true));
    add("tcpConnectOnline@2x.png", 32, 32, tcpConnect(true));
    add("security_bar_close.png", 44, 44, [](Canvas& c) {
      c.circle(0.5, 0.5, 0.3, rgb(0x000000, 0.35));
      cross(c, 0.38, 0.07, white);
    });
    // Stripe tiles: two flat colours, so a 4-bit palette without alpha.
    for (auto s : {std::make_pair("StripesTileRed.png", 0xb02020), std::make_pair("StripesTileGreen.png", 0x208030)})
      add(s.first, 44, 44, [s](Canvas& c) {
        // Diagonal bands 11 pixels wide repeat every 22, and 44 is twice that, so the tiles join
        // without a seam. The light band adds 0x20 to each channel, which overflows none of them:
        // 0xb02020 becomes 0xd04040.
        for (int y = 0; y < c.h; y++)
          for (int x = 0; x < c.w; x++)
            c.px[size_t(y) * c.w + x] = ((x + y) / 11) % 2 ? rgb(s.second) : rgb(s.second + 0x202020);
      });
    for (const char* name : {"new", "save", "close", "options", "fullScreen", "ctrlAltDel", "info",
                             "chatTb", "ftTb"}) {
      // A name missing from the map would give an empty function here, which throws
      // std::bad_function_call when main draws it. The list above and the map must therefore
      // agree.
      Drawing d = toolbarIcons()[name];
      add(std::string(name) + ".png", 32, 32, d);
      add(std::string(name) + "16x16.png", 16, 16, d);
      add(std::string(name) + "24x24.png", 24, 24, d);
    }
    add("bannerStatusQuestion@2x.png", 48, 48, [](Canvas& c) { statusCircle(c, blue, '?'); });
    add("bannerStatusWarning@2x.png", 48, 48, warningTriangle);
    add("bannerStatusError@2x.png", 48, 48, [](Canvas& c) {
      c.circle(0.5, 0.5, 0.46, red);
      cross(c, 0.3, 0.12, white);
    });
    add("bannerStatusUnencrypted@2x.png", 48, 48, [](Canvas& c) { padlock(c, true, yellow); });
    add("bannerStatusOk@2x.png", 48, 48, [](Canvas& c) {
      c.circle(0.5, 0.5, 0.46, green);
      check(c, white, 0.12);
    });
    Drawing overlay = [](Canvas& c) {
      monitor(c, navy);
      c.polygon({0.40, 0.28, 0.64, 0.43, 0.40, 0.58}, white);
    };
    add("viewerOverlay@2x.png", 88, 88, overlay);
    add("viewerOverlay16x16.png", 16, 16, overlay);
    for (const char* kind : {"Close", "Pause", "Play", "Retry"}) {
      add(std::string("FT") + kind + ".png", 32, 32, ftButton(kind, false));
      add(std::string("FT") + kind + "Active.png", 32, 32, ftButton(kind, true));
    }
    add("FTFiles.png", 48, 48, [](Canvas& c) {
      c.rect(0.30, 0.04, 0.86, 0.76, grey);
      c.rect(0.32, 0.06, 0.84, 0.74, paper);
      c.rect(0.14, 0.22, 0.70, 0.96, grey);
      c.rect(0.16, 0.24, 0.68, 0.94, white);
      for (int i = 0; i < 4; i++) c.rect(0.22, 0.36 + i * 0.14, 0.62, 0.40 + i * 0.14, grey);
    });
    // Flat red and white: a palette of a few colours.
    add("FTFail.png", 17, 17, [](Canvas& c) {
      for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++) {
          // Doubled offsets from the middle pixel (8, 8) keep the circle test in whole numbers. No
          // pixel is blended, so with the clear corners the picture has just three colours.
          int dx = 2 * x - 16, dy = 2 * y - 16;
          bool disc = dx * dx + dy * dy <= 16 * 16;
          bool mark = x >= 4 && x <= 12 && (x == y || x == 16 - y || x == y + 1 || x + 1 == 16 - y);
          if (disc) c.px[size_t(y) * c.w + x] = mark ? rgb(0xffffff) : rgb(0xd03030);
        }
    });
    add("cloud.png", 26, 18, cloud(rgb(0x9a9a9a), false));
    add("cloudOffline.png", 16, 16, cloud(rgb(0x9a9a9a), true));
    add("cloudOnline.png", 16, 16, cloud(rgb(0x4a90e0), false));
    add("statusError@2x.png", 96, 96, [](Canvas& c) {
      c.circle(0.5, 0.5, 0.46, red);
      cross(c, 0.3, 0.12, white);
    });
    add("statusWarning@2x.png", 96, 96, warningTriangle);
    add("statusInfo@2x.png", 96, 96, [](Canvas& c) { statusCircle(c, blue, 'i'); });
    add("statusQuestion@2x.png", 96, 96, [](Canvas& c) { statusCircle(c, blue, '?'); });
    char name[32];
    for (int i = 0; i < 12; i++) {
      snprintf(name, sizeof(name), "spinner%02d.png", i);
      add(name, 48, 48, spinner(i, rgb(0xf0f0f0)));
    }
    for (int i = 0; i < 12; i++) {
      snprintf(name, sizeof(name), "spinnerblack%02d.png", i);
      add(name, 48, 48, spinner(i, rgb(0x303030)));
    }
    add("infoframe_success@2x.png", 32, 32, [](Canvas& c) { check(c, green, 0.14); });
    add("infoframe_warning@2x.png", 32, 32, warningTriangle);
    add("infoframe_error@2x.png", 32, 32, [](Canvas& c) { cross(c, 0.24, 0.14, red); });
    add("infoframe_locked@2x.png", 32, 32, [](Canvas& c) { padlock(c, false, grey); });
    add("infoframe_notify@2x.png", 32, 32, [](Canvas& c) { statusCircle(c, blue, 'i'); });
    add("infoframe_preference@2x.png", 32, 32, [](Canvas& c) {
      gear(c, grey);
      clearCircle(c, 0.5, 0.5, 0.13);
    });
    add("infoframe_default@2x.png", 32, 32, [](Canvas& c) { c.circle(0.5, 0.5, 0.3, grey); });
    Drawing app = [](Canvas& c) {
      monitor(c, blue);
      c.polyline({0.32, 0.28, 0.68, 0.28, 0.32, 0.58, 0.68, 0.58}, 0.08, white);
    };
    add("zorviewer16x16.png", 16, 16, app);
    add("zorviewer48x48.png", 48, 48, app);
    add("FTFileUNIX.png", 48, 48, document);
    add("FTFolderUNIX.png", 48, 48, [](Canvas& c) { folder(c, rgb(0xd8a030)); });
    return out;
  }

  // ---------------------------------------------------------------- fonts

  void put16(std::vector<uint8_t>& o, unsigned v) { o.insert(o.end(), {uint8_t(v >> 8), uint8_t(v)}); }
  // Like put16(), highest byte first: 0x1E80 is written as 00 00 1E 80.
  void put32(std::vector<uint8_t>& o, unsigned v) {
    o.insert(o.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  }

  // One table entry. x and y lead from the pen position and the top of the line to the bitmap's
  // upper left pixel, and offset counts bytes from the start of the bitmap data.
  struct Glyph {
    unsigned offset = 0, advance = 0;
    int x = 0, y = 0;
    unsigned width = 0, rows = 0;
  };

  // Leaves out the control codes 0 to 31 and 0x7f to 0x9f. A space passes: it has no bitmap but
  // still needs its advance.
  bool drawable(unsigned c) { return !(c < 32 || (c >= 0x7f && c < 0xa0)); }

  // Renders one font: 1-bit glyphs with the baseline placed so that the
  // descenders of g, p and y reach the last row of the line.
  std::vector<uint8_t> font(const char* file, int height, int pixelSize, int capTop,
                            const std::vector<unsigned>& pages) {
    FT_Face face;
    if (FT_New_Face(ft, (fontDir + "/" + file).c_str(), 0, &face)) throw std::runtime_error(file);
    FT_Set_Pixel_Sizes(face, 0, pixelSize);
    // The returned slot belongs to the face and the next load overwrites it, so its values have to
    // be read or copied before then.
    auto load = [&](unsigned c) {
      if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME))
        throw std::runtime_error("render");
      return face->glyph;
    };
    int descent = 0;
    for (unsigned c : {'g', 'p', 'y'}) {
      FT_GlyphSlot s = load(c);
      // Rows of the bitmap that lie below the baseline: the total less those above it.
      descent = std::max(descent, int(s->bitmap.rows) - s->bitmap_top);
    }
    int baseline = height - descent;
    int top = baseline - load('H')->bitmap_top;
    // capTop is the row on which capitals must begin; a negative one skips the check. With height
    // 15 and a descent of 3 the baseline is 12, and an H of 9 rows starts at row 3. Another result
    // ends the program rather than producing a font whose text sits differently.
    if (capTop >= 0 && top != capTop) {
      fprintf(stderr, "%s at %d px: capitals start at row %d, not %d\n", file, pixelSize, top, capTop);
      exit(1);
    }

    std::vector<uint8_t> bitmaps;
    std::vector<Glyph> glyphs;
    // Glyph 0: a dotted 7 x 9 box standing on the baseline.
    Glyph missing;
    missing.advance = 9;
    missing.x = 1;
    missing.y = baseline - 9;
    missing.width = 7;
    missing.rows = 9;
    // Only border pixels with an even x + y are set, the leftmost in the highest bit: rows 0 and 8
    // are 0xAA, row 2 is 0x82 and row 1 is empty. These nine bytes come first in bitmaps, which is
    // why missing keeps offset 0.
    for (int y = 0; y < 9; y++) {
      uint8_t row = 0;
      for (int x = 0; x < 7; x++)
        if ((x == 0 || x == 6 || y == 0 || y == 8) && (x + y) % 2 == 0) row |= 0x80 >> x;
      bitmaps.push_back(row);
    }
    // Page 0 always leads the glyph table but isn't among the pages in the header, so the table
    // holds 128 entries more than the listed pages account for.
    std::vector<unsigned> allPages = {0};
    allPages.insert(allPages.end(), pages.begin(), pages.end());
    for (unsigned page : allPages) {
      for (unsigned c = page; c < page + 128; c++) {
        if (c == 0 || !drawable(c) || FT_Get_Char_Index(face, c) == 0) {
          // A character that can't be drawn still takes an entry, so a glyph is found by position:
          // 128 times the page's place plus the code's distance from the page start. The copies
          // share one bitmap.
          glyphs.push_back(missing);
          continue;
        }
        FT_GlyphSlot s = load(c);
        const FT_Bitmap& bm = s->bitmap;
        Glyph g;
        // FreeType gives advances in 1/64 pixel; adding 32 rounds to the nearest: 480, or 7.5
        // pixels, becomes 8.
        g.advance = unsigned(s->advance.x + 32) >> 6;
        g.x = s->bitmap_left;
        g.y = baseline - s->bitmap_top;
        g.width = bm.width;
        g.rows = bm.rows;
        // These four values get one byte each in the file, so anything outside that range is
        // refused instead of being cut off.
        if (g.width > 255 || g.rows > 255 || g.x < -128 || g.x > 127 || g.y < -128 || g.y > 127)
          throw std::runtime_error("glyph too large");
        g.offset = unsigned(bitmaps.size());
        // Rows are packed to whole bytes: a glyph 9 pixels wide takes 2 per row. The face's own
        // rows may be padded further, so the source moves on by pitch.
        unsigned bytes = (g.width + 7) / 8;
        for (unsigned y = 0; y < g.rows; y++)
          for (unsigned b = 0; b < bytes; b++) bitmaps.push_back(bm.buffer[y * bm.pitch + b]);
        glyphs.push_back(g);
      }
    }
    FT_Done_Face(face);

    std::vector<uint8_t> out;
    // The data before compression: line height, number of pages, the page starts, 10 bytes per
    // glyph, then the bitmaps. With 13 pages that is 56 bytes of header and 14 * 128 = 1792
    // glyphs, so the bitmaps begin at byte 17976.
    put16(out, height);
    put16(out, unsigned(pages.size()));
    for (unsigned p : pages) put32(out, p);
    for (const Glyph& g : glyphs) {
      put32(out, g.offset);
      put16(out, g.advance);
      out.push_back(uint8_t(int8_t(g.x)));
      out.push_back(uint8_t(int8_t(g.y)));
      out.push_back(uint8_t(g.width));
      out.push_back(uint8_t(g.rows));
    }
    out.insert(out.end(), bitmaps.begin(), bitmaps.end());
    return gzip(out);
  }

}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s FONTDIR OUTDIR\n", argv[0]);
    return 2;
  }
  fontDir = argv[1];
  outDir = argv[2];
  try {
    if (FT_Init_FreeType(&ft)) throw std::runtime_error("FreeType");
    // Opened before the icons are drawn, as several of them take their letters and marks from this
    // face.
    if (FT_New_Face(ft, (fontDir + "/DejaVuSans-Bold.ttf").c_str(), 0, &boldFace))
      throw std::runtime_error("DejaVuSans-Bold.ttf");
    // Each value is the first of 128 consecutive character codes.
    std::vector<unsigned> pages = {0x80, 0x100, 0x180, 0x200, 0x280, 0x300, 0x380,
                                   0x1E00, 0x1E80, 0x2000, 0x2080, 0x2100, 0x2200};
    std::vector<unsigned> widePages = pages;
    widePages.insert(widePages.end(), {0x400, 0x480, 0x500, 0xFF80});
    // The added pages don't follow the others in order; sorting makes both the header's list and
    // the glyph table ascend.
    std::sort(widePages.begin(), widePages.end());
    writeFile("helv15.gz", font("DejaVuSans.ttf", 15, 12, 3, widePages));
    writeFile("helvB15.gz", font("DejaVuSans-Bold.ttf", 15, 12, 3, pages));
    writeFile("helv16.gz", font("DejaVuSans.ttf", 16, 13, -1, pages));
    writeFile("helvB16.gz", font("DejaVuSans-Bold.ttf", 16, 13, -1, pages));
    for (const Icon& icon : icons()) {
      // A fresh, clear canvas for each icon, so nothing carries over from the one before.
      Canvas c(icon.w, icon.h);
      icon.draw(c);
      writeFile(icon.name, encode(c));
    }
  } catch (std::exception& e) {
    // A failure stops at the first error with status 1; files written before it stay in the
    // folder.
    fprintf(stderr, "assetgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
