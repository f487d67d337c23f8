#pragma once
// The training tab's controls until the page layout arrives: the laps grid
// in a plain table view, the chart and the two zone pictures, placed beside
// each other whenever the tab changes its size. It is the training view's
// window side and runs the tab's click (the shown training, or the
// empty-state picture when there is none).

#include "app/history/training_charts.h"
#include "app/history/training_view.h"

#include <QObject>

#include <functional>
#include <memory>

class QLabel;
class QTableView;
class QWidget;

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

  QWidget* tab;
  QTableView* grid;
  QLabel* chart;
  QLabel* bpmZones;
  QLabel* wattZones;
  TTrainingView view_;
  std::unique_ptr<TTrainingLapsModel> model;
  std::function<TTraining*()> shownTraining;
  TTrainingPictures pictures;
  bool showsEmptyState = false;
};
