/*
 * Integer points and half-open rectangles as plain value types: the operators and intersect return
 * new objects, while setXYWH changes a rectangle in place.
 */
#ifndef LIB2_RFB_RECT_H
#define LIB2_RFB_RECT_H

#include <algorithm>

namespace rfb {

  struct Point {
    Point() : x(0), y(0) {}
    Point(int x_, int y_) : x(x_), y(y_) {}
    bool equals(const Point& p) const { return x == p.x && y == p.y; }
    bool operator==(const Point& p) const { return equals(p); }
    bool operator!=(const Point& p) const { return !equals(p); }
    Point operator+(const Point& p) const { return Point(x + p.x, y + p.y); }
    Point operator-(const Point& p) const { return Point(x - p.x, y - p.y); }
    Point negate() const { return Point(-x, -y); }
    int x, y;
  };

  // tl is inclusive, br exclusive.
  struct Rect {
    Rect() {}
    Rect(const Point& tl_, const Point& br_) : tl(tl_), br(br_) {}
    Rect(int x1, int y1, int x2, int y2) : tl(x1, y1), br(x2, y2) {}

    void setXYWH(int x, int y, int w, int h) { tl = Point(x, y); br = Point(x + w, y + h); }
    int width() const { return br.x - tl.x; }
    int height() const { return br.y - tl.y; }
    // Inverted rectangles count as empty too, and for those width() or height() is negative.
    bool is_empty() const { return br.x <= tl.x || br.y <= tl.y; }
    bool equals(const Rect& r) const { return tl == r.tl && br == r.br; }
    bool operator==(const Rect& r) const { return equals(r); }
    bool operator!=(const Rect& r) const { return !equals(r); }

    bool encloses(const Rect& r) const {
      return r.tl.x >= tl.x && r.tl.y >= tl.y && r.br.x <= br.x && r.br.y <= br.y;
    }
    // A point on the right or bottom edge is outside, so two rectangles that share an edge never
    // both contain a point.
    bool contains(const Point& p) const {
      return p.x >= tl.x && p.y >= tl.y && p.x < br.x && p.y < br.y;
    }
    // A disjoint intersection keeps a width or height of 0, never below.
    Rect intersect(const Rect& r) const {
      Rect result(std::max(tl.x, r.tl.x), std::max(tl.y, r.tl.y),
                  std::min(br.x, r.br.x), std::min(br.y, r.br.y));
      // Pulls tl back to br: x spans 0 to 10 and 20 to 30 give tl.x 20 and br.x 10, and both end
      // as 10.
      if (result.br.x < result.tl.x) result.tl.x = result.br.x;
      if (result.br.y < result.tl.y) result.tl.y = result.br.y;
      return result;
    }
    Rect operator+(const Point& p) const { return Rect(tl + p, br + p); }
    Rect operator-(const Point& p) const { return Rect(tl - p, br - p); }

    Point tl, br;
  };

}

#endif
