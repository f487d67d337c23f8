#pragma once
// The marks of the check boxes and radio buttons at the zoom. The style
// sheets draw them in pixels (a box of 12 with a border of 2), which the
// zoom does not reach, while the text beside them grows with it: each box
// gets a rule of its own that sizes its mark by the zoom, from the sizes
// the application's style sheet gives it. A box's own style sheet stays as
// its owner set it, the rule after it.

#include <QString>

class QAbstractButton;

// An indicator's sizes as a style sheet gives them, in pixels; 0: not given.
struct TIndicatorSizes {
  int width = 0;
  int height = 0;
  int border = 0;
  int radius = 0;
  bool given() const { return width > 0 && height > 0; }
  bool operator==(const TIndicatorSizes&) const = default;
};

// The application's style sheet's sizes of the two kinds of marks.
struct TIndicatorLook {
  TIndicatorSizes checkBox;
  TIndicatorSizes radioButton;

  // The sizes the sheet's "QCheckBox::indicator" and "QRadioButton::indicator"
  // rules (without a state) give.
  static TIndicatorLook fromSheet(const QString& sheet);
  // The rule that gives a mark of these sizes at the zoom (each rounded);
  // empty when the sizes give no box.
  static QString rule(const QString& kind, const TIndicatorSizes& sizes, double zoom);

  // The box's mark at the zoom: its own sheet with the rule after it, set
  // only when that changes, the box's colours kept. A box whose owner gave
  // it a mark of another side (property "indicatorSide": the whole mark,
  // its border inside, at zoom 100) takes that side; a box of a kind the
  // sheet gives no size keeps the platform's mark.
  void apply(QAbstractButton* box, double zoom) const;
  // The box's own sheet, without the rule apply added.
  static QString ownSheet(const QAbstractButton* box);
};
