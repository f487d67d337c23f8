#pragma once
// The slope profile of the route ahead on the exercise panel: one bar per
// coming route step, as tall as its gradient is steep relative to the other
// steps shown, coloured by gradient and labelled with it. This part sizes the
// profile for the sequence's step length and the window, and lays out the
// bars; the panel paints what it returns. Main thread.

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

class TGPXList;
struct TFormatSettings;

struct TGpxZoomBar {
  double left = 0, width = 0, top = 0, height = 0;  // pixels within the profile box
  quint32 fill = 0xFFFFFFFF;                        // ARGB
  QString label;                                    // empty for an empty bar
  double labelLeft = 0, labelTop = 0, labelWidth = 0;
  int fontSize = 15;
};

struct TGpxZoomDrawing {
  std::vector<TGpxZoomBar> bars;
  double barWidth = 0;                 // distancelineGPXWidth: the position line's step
  std::optional<quint32> lineColour;   // the position line's colour, when a step is shown
};

class TGpxZoomProfile {
public:
  static constexpr int kMaxBars = 8;
  static constexpr double kLabelHeight = 20;

  // Sizing for the current sequence and window (resizeRGPXZoom):
  // maxStepDur the sequence's longest route step in seconds (none: -1),
  // chartWidth the exercise chart's width, windowWidth the window's. Returns
  // the box width when the profile must be redrawn; nothing when not forced
  // and the step class has not changed.
  std::optional<double> resize(bool force, int maxStepDur, double chartWidth, double windowWidth);

  // The bars from route step first on (recreateRGPXZoom) in a box of the
  // given size; steps null draws an empty profile.
  TGpxZoomDrawing draw(const TGPXList* steps, int first, double boxWidth, double boxHeight,
                       const TFormatSettings& format) const;

  // The label's font size for a label width.
  static int fontSizeFor(double labelWidth);
  // A gradient's label: whole numbers from 9.99 % up or down, else one decimal.
  static QString gradientLabel(double gradient, const TFormatSettings& format);

  int curGPXZoomCount = 5;
  int lastGPXZoomSetting = 0;
};
