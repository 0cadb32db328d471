#ifndef LIB2_MUI_MUI_H
#define LIB2_MUI_MUI_H

#include "lib2/mui/MuGeometry.h"

#include <vector>

namespace mui {

  class MuDialog;

  // The shared layout metrics. Values are in eighths of a pixel at display
  // scale 1 (scale 4 is normal size, so normal size halves them).
  struct MuMetrics {
    int layoutSpacing = 16;  // between the children of a box layout
    int labelGap = 8;        // between a caption and its value or control
    int dialogMargin = 16;   // around a dialog's body panels
    int frameMargin = 16;    // default margin of frames and scroll areas
    int buttonHeight = 48;   // least height of a text button
    int buttonWidth = 136;   // least width of a text button
    int listIconSize = 32;   // square icons in list image columns
    int spare = 40;
    bool rightAlignedCaptions = false;  // copied unscaled
  };

  // The framework singleton: the live dialogs and the metrics. The back-end
  // installs its subclass at start-up, before any element exists.
  class Mui {
  public:
    Mui();
    virtual ~Mui();
    Mui(const Mui&) = delete;
    Mui& operator=(const Mui&) = delete;

    static void setInstance(Mui* mui_);
    static Mui* instance();

    void registerDialog(MuDialog* dialog, bool add);
    const std::vector<MuDialog*>& dialogs() const { return dialogList; }

    // Takes the record as the defaults and rescales.
    void updateMetrics(const MuMetrics& defaults);

    // The scaled metrics every reader uses, and their unscaled defaults.
    static const MuMetrics& metrics();
    static const MuMetrics& defaultMetrics();

    // The display scale in quarters (4 normal, 8 double), held by the image
    // services; start-up and scale changes pass it on here.
    static void setDisplayScale(int scale);
    static int displayScale();
    // v x scale / 8, halves rounded away from zero.
    static int scaled(int v);
    static MuSize scaled(int w, int h) { return MuSize(scaled(w), scaled(h)); }

    // Colours of information frames and of the security dialogs.
    static const MuColour paleBackground, green, amber, red;

  private:
    static Mui* mui;
    std::vector<MuDialog*> dialogList;
  };

}

#endif
