/*
 * Keeps the layout metrics as an unscaled set and a scaled copy, both shared by the whole process,
 * together with the one framework instance and its list of dialogs. A new set of defaults or a new
 * display scale leads to rescale(), which rebuilds the scaled copy from the defaults, so rounding
 * errors do not build up over repeated scale changes.
 */
#include "lib2/mui/Mui.h"

#include "lib1/plat/Exception.h"

#include <algorithm>

namespace {

  mui::MuMetrics defaults;
  mui::MuMetrics current;
  int scale = 4;

  void rescale() {
    using mui::Mui;
    current.layoutSpacing = Mui::scaled(defaults.layoutSpacing);
    current.labelGap = Mui::scaled(defaults.labelGap);
    current.dialogMargin = Mui::scaled(defaults.dialogMargin);
    current.frameMargin = Mui::scaled(defaults.frameMargin);
    current.buttonHeight = Mui::scaled(defaults.buttonHeight);
    current.buttonWidth = Mui::scaled(defaults.buttonWidth);
    current.listIconSize = Mui::scaled(defaults.listIconSize);
    current.spare = Mui::scaled(defaults.spare);
    current.rightAlignedCaptions = defaults.rightAlignedCaptions;
  }

  // Fills current during static initialisation, so metrics() has scaled values even before a Mui
  // exists. It has to stay below the three variables it uses.
  const bool scaledAtStart = (rescale(), true);

}

namespace mui {

  const MuColour Mui::paleBackground{255, 255, 244};
  const MuColour Mui::green{4, 140, 0};
  const MuColour Mui::amber{230, 160, 0};
  const MuColour Mui::red{201, 0, 0};

  Mui::Mui() { updateMetrics(MuMetrics()); }

  Mui* Mui::mui = nullptr;

  Mui::~Mui() {
    // A later instance may have been installed meanwhile; that one stays.
    if (mui == this) mui = nullptr;
  }

  void Mui::setInstance(Mui* mui_) {
    PLAT_ASSERT(mui_);
    mui = mui_;
  }

  Mui* Mui::instance() {
    PLAT_ASSERT(mui);
    return mui;
  }

  void Mui::registerDialog(MuDialog* dialog, bool add) {
    if (add)
      dialogList.push_back(dialog);
    else
      dialogList.erase(std::remove(dialogList.begin(), dialogList.end(), dialog), dialogList.end());
  }

  void Mui::updateMetrics(const MuMetrics& m) {
    defaults = m;
    rescale();
  }

  const MuMetrics& Mui::metrics() { return current; }
  const MuMetrics& Mui::defaultMetrics() { return defaults; }

  void Mui::setDisplayScale(int s) {
    scale = s;
    rescale();
  }

  int Mui::displayScale() { return scale; }

  int Mui::scaled(int v) {
    // The product is widened so that it cannot overflow int. At scale 4, 17 gives (68 + 4) / 8 = 9
    // and -17 gives -9.
    long long t = static_cast<long long>(v) * scale;
    return static_cast<int>(t >= 0 ? (t + 4) / 8 : (t - 4) / 8);
  }

}
