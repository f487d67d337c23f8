#pragma once
// The performance window's widgets: the input panel pBPM, the grid sgBPM,
// the memo mBPM and the heart-rate legends, built once and placed through
// the geometry store on the page that is opened (Watt/BPM or BPM (min/max)),
// on the panel of a scroll area sbBPM that fills it: a page smaller than
// what it shows (two riders side by side in a small window at a zoom)
// scrolls to the rest.
// They are drawn from TFBPM; edits, buttons and hovers go back to it.
// Main thread only.

#include <QObject>
#include <QSize>
#include <QString>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QWidget;
class TCellTable;
class TFBPM;
class TGeometryAdapter;
class TGeometryStore;

// Draws a cell table into a table widget; the look runs after every cell's
// own settings, so what it sets wins.
// Its sizes are logical ones, shown at zoom.
void renderCellTable(QTableWidget& table, const TCellTable& cells, bool panelShown, float xwidth,
                     double zoom = 1.0);

class TBPMPage : public QObject {
public:
  TBPMPage(QWidget* host, TFBPM& form, TGeometryStore& store, TGeometryAdapter& adapter,
           std::function<void()> commit);

  // The texts of the current language.
  void translate();
  // The first legend's font size (the window's width picks it); the second
  // keeps 12.
  void setFontSize(float size);
  // Moves the page's controls onto the tab page of that name and draws them.
  void render(const QString& tabPage);
  void render() { render(page); }
  // The edits' user changes (the connections page's save button).
  std::function<void()> changed;
  // The window's zoom the tables are shown at (without it the one the
  // geometry was last carried at).
  std::function<double()> zoom;

private:
  template <typename T>
  T* make(QWidget* parent, const QString& name, float x, float y, float w, float h);
  void build(QWidget* host);
  // A legend wider than its row at its size takes a smaller one, just small
  // enough (down to 8).
  void fitLegends();
  // The scroll area fills the page it stands on; its panel reaches as far
  // as the shown controls.
  void fitScrollArea();
  void fitScrollPanel();
  // The logical height of the bar the area shows under a panel wider than
  // its view (0: the panel fits).
  float sidewaysBar() const;
  // The size of the area's view without bars: its page's.
  QSize viewSize() const;
  // The logical height a row of the power ranges needs for its texts at
  // the zoom they are shown at.
  float leastRangesRow() const;

  TFBPM& form;
  TGeometryStore& store;
  TGeometryAdapter& adapter;
  std::function<void()> commit;
  QString page = QStringLiteral("tiBPM");
  // The first legend's size the window gave it.
  float legendSize = 18;
  QScrollArea* area = nullptr;
  QWidget* scrollPanel = nullptr;
  QWidget* panel = nullptr;
  QTableWidget* grid = nullptr;
  QPlainTextEdit* memo = nullptr;
  std::array<QLabel*, 2> legends{};
  std::array<QLabel*, 2> riderNames{};
  std::array<std::array<QLineEdit*, 6>, 2> edits{};
  std::array<std::array<QLabel*, 4>, 2> results{};
  std::array<QPushButton*, 2> profileButtons{};
  std::array<QPushButton*, 2> diyButtons{};
  std::array<QLabel*, 8> titles{};
  bool rendering = false;
  bool fittingBar = false;
};
