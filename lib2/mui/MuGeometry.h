/*
 * Small value types that elements, layouts and peers pass by copy to describe sizes, positions,
 * edges and colours.
 */
#ifndef LIB2_MUI_MUGEOMETRY_H
#define LIB2_MUI_MUGEOMETRY_H

// Plain values of the dialog model, in pixels; positions are relative to
// the parent element.
namespace mui {

  struct MuSize {
    MuSize() {}
    MuSize(int w, int h) : width(w), height(h) {}
    bool operator==(const MuSize& o) const { return width == o.width && height == o.height; }
    bool operator!=(const MuSize& o) const { return !(*this == o); }
    // Zero by default, which is also what an element without a peer reports as its size.
    int width = 0, height = 0;
  };

  struct MuPoint {
    MuPoint() {}
    MuPoint(int x_, int y_) : x(x_), y(y_) {}
    // Adding a child's position to its parent's turns it into one relative to the grandparent;
    // getPositionInDialog builds on this.
    MuPoint operator+(const MuPoint& o) const { return MuPoint(x + o.x, y + o.y); }
    bool operator==(const MuPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const MuPoint& o) const { return !(*this == o); }
    int x = 0, y = 0;
  };

  struct MuRect {
    int left = 0, top = 0, right = 0, bottom = 0;
  };

  struct MuColour {
    int red = 0, green = 0, blue = 0;
  };

}

#endif
