#pragma once
// The training tab's controls until the page layout arrives: the Open
// button, the laps grid on the window's grid layer, the chart and the two
// zone pictures, placed beside each other whenever the tab changes its size.
// It is the training view's window side and runs the tab's click (the shown
// training, or the empty-state picture when there is none).

#include "app/history/training_charts.h"
#include "app/history/training_view.h"

#include <QObject>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QWidget;
class TGridModel;
class TGridView;

class TTrainingPage : public QObject, public ITrainingViewPort {
public:
  // Builds the controls in the tab's page.
  explicit TTrainingPage(QWidget* tab);
  ~TTrainingPage() override;

  TTrainingView& view() { return view_; }
  // The training the tab shows when opened (the loaded one); null: none.
  void setShownTraining(std::function<TTraining*()> shown) { shownTraining = std::move(shown); }
  // The tab was opened.
  void tiTrainingsClick();
  // The Open button: choose a stored training (the save/open panel).
  void setOpenTraining(std::function<void()> open) { openTraining = std::move(open); }

  // ITrainingViewPort
  bool isShown() const override;
  bool inCompressedView() const override { return false; }
  TLapsTableContext contextFor(const TTraining& training) override;
  void showTable(const TTrainingLapsTable& table, bool full) override;
  void showCharts(TTraining& training, bool offerFtpResult) override;

  TChartOptions chartOptions;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void place();
  void fillGrid(bool full);

  QWidget* tab;
  QPushButton* btTrainingsOpen;
  TGridView* grid;
  QLabel* chart;
  QLabel* bpmZones;
  QLabel* wattZones;
  TTrainingView view_;
  std::unique_ptr<TGridModel> model;
  std::function<TTraining*()> shownTraining;
  std::function<void()> openTraining;
  TTrainingPictures pictures;
  bool showsEmptyState = false;
};
