#ifndef LIB2_MUI_WVW_MULABELLED_H
#define LIB2_MUI_WVW_MULABELLED_H

#include "lib2/wvw/WLabelWidget.h"

namespace mui {

  // The label column of the elements whose control follows a label: the
  // label's width goes to the labelled widget, the control keeping the rest
  // of the row, and the label's natural width is the element's label width.
  template <class Base> class MuLabelled : public Base {
  public:
    using Base::Base;

    void setLabelWidth(int label) override { labelled()->setWidths(label, -1); }
    int labelWidth() override { return labelled()->getLabel()->getPreferredWidth(); }

  protected:
    virtual wvw::WLabelWidget* labelled() = 0;
  };

}

#endif
