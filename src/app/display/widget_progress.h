#pragma once
// A ring-shaped progress gauge: an arc from startAngle to endAngle whose
// first value percent are drawn in the circle fill colour, the rest in the
// unfinished colour (transparent unless set, so that what lies behind the
// gauge shows through), optionally with the value as text in the middle.
//
// The ride display shows a rider's heart rate and power on such gauges; the
// zone rings behind them are gauges too, one per zone segment, at value 100.
// Angles are whole degrees, 0 at three o'clock, growing clockwise.

#include <QColor>
#include <QString>
#include <QWidget>

class TWidgetProgress : public QWidget {
  Q_OBJECT

public:
  explicit TWidgetProgress(QWidget* parent = nullptr);

  // Changes between beginUpdate and endUpdate are painted once, at the end;
  // a setter that leaves its value as it was paints nothing.
  void beginUpdate();
  void endUpdate();

  QString tagString;

  int startAngle() const { return startAngle_; }
  int endAngle() const { return endAngle_; }
  void setAngles(int startAngle, int endAngle);
  int thickness() const { return thickness_; }
  void setThickness(int value);
  int unfinishedThickness() const { return unfinishedThickness_; }
  void setUnfinishedThickness(int value);
  // Space between the widget's border and the ring's outer edge.
  int circleMargin() const { return circleMargin_; }
  void setCircleMargin(int value);
  QColor circleFillColor() const { return circleFillColor_; }
  void setCircleFillColor(const QColor& color);
  QColor unfinishedColor() const { return unfinishedColor_; }
  void setUnfinishedColor(const QColor& color);
  // The widget's background; invalid = none.
  QColor fillColor() const { return fillColor_; }
  void setFillColor(const QColor& color);
  // The value in percent of the arc, 0 to 100.
  double value() const { return value_; }
  void setValue(double value);
  // Shows the value as a whole number in the middle.
  bool valueIndicator() const { return valueIndicator_; }
  void setValueIndicator(bool on);
  QColor valueFontColor = Qt::black;
  int valueFontSize = 12;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void changed();

  int updateDepth_ = 0;
  // A change made between beginUpdate and endUpdate waits for endUpdate.
  bool pending_ = false;
  int startAngle_ = -220;
  int endAngle_ = 40;
  int thickness_ = 10;
  int unfinishedThickness_ = 10;
  int circleMargin_ = 0;
  QColor circleFillColor_ = QColor(0x1E, 0x90, 0xFF);
  QColor unfinishedColor_ = Qt::transparent;
  QColor fillColor_;
  double value_ = 0;
  bool valueIndicator_ = true;
};
