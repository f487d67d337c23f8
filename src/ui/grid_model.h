#pragma once
// The grid layer's model: a table of texts and named pictures with a fixed
// header row, per-row colours and heights, and a row filter. The window's
// grids (workout library, save/open panel, training laps) fill one of these
// and show it in a TGridView; the model itself needs no widget, so the code
// that fills a grid is tested without one.
//
// Rows are the data rows; the header is separate (a designer's "row 0").

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class TGridModel : public QAbstractTableModel {
  Q_OBJECT
public:
  // The picture of a name at the cell's height; null: nothing shown.
  using TPictureSource = std::function<QPixmap(const QString& name, int height)>;
  // Whether a data row passes the filter; unset: every row does.
  using TRowFilter = std::function<bool(int row)>;

  explicit TGridModel(QObject* parent = nullptr);

  // Empties the grid and gives it rows × columns empty cells (one reset
  // for the views, so a refill never paints half-built content).
  void reset(int rows, int columns);
  void setHeader(int column, const QString& text);
  QString header(int column) const;
  void setCell(int row, int column, const QString& text);
  QString cell(int row, int column) const;
  // A named picture in the cell (drawn in place of its text).
  void setPicture(int row, int column, const QString& name);
  QString picture(int row, int column) const;
  void setRowColour(int row, const QColor& colour);
  // One cell's background; it wins over the row's colour (invalid: none).
  void setCellColour(int row, int column, const QColor& colour);
  QColor cellColour(int row, int column) const;
  // The text colour of every data cell; invalid: the view's palette.
  void setTextColour(const QColor& colour) { textColour = colour; }
  // The look of one column's data cells (an action column stands out);
  // reset() forgets every column's look.
  struct TColumnLook {
    QColor colour;  // invalid: the grid's text colour
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool bold = false;
    bool underline = false;
  };
  void setColumnLook(int column, const TColumnLook& look);
  // Font pixel sizes of a framed table: the header row, the first column
  // (the names) and the last row (the totals) take edge, every other cell
  // body; 0: the view's font. The last row is whichever row is last now,
  // and reset() keeps the sizes, so a refill with more or fewer rows needs
  // no new call. False (and no repaint) when the sizes were set already.
  struct TFrameFontSizes {
    int edge = 0;
    int body = 0;
    bool operator==(const TFrameFontSizes&) const = default;
  };
  bool setFrameFontSizes(TFrameFontSizes sizes);
  TFrameFontSizes frameFontSizes() const { return frameFonts; }
  void setRowHeight(int row, int height);
  int rowHeight(int row) const;  // 0: the view's default

  // Inserts count copies of a row (every cell, colour and height) after it.
  void insertRowCopies(int row, int count);
  // Moves a row (texts, colour, height) to index to; the rows between shift.
  // False when either index is out of range or they are equal.
  bool moveRowTo(int from, int to);
  // Removes count rows from row on.
  void removeRowsAt(int row, int count);
  // Orders the rows by the texts of keyColumn, keeping the order of equal
  // keys; less compares two keys.
  void sortRows(int keyColumn, Qt::SortOrder order,
                const std::function<bool(const QString&, const QString&)>& less);

  void setPictureSource(TPictureSource source) { pictures = std::move(source); }
  void setRowFilter(TRowFilter filter) { rowFilter = std::move(filter); }
  bool passes(int row) const { return !rowFilter || rowFilter(row); }
  int hiddenCount() const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  struct TCell {
    QString text;
    QString picture;
    QColor colour;
  };
  bool valid(int row, int column) const;

  int columns = 0;
  QVector<QVector<TCell>> cells;
  QVector<QString> headers;
  QVector<QColor> rowColours;
  QVector<int> rowHeights;
  QVector<std::optional<TColumnLook>> columnLooks;
  QColor textColour;
  TFrameFontSizes frameFonts;
  TPictureSource pictures;
  TRowFilter rowFilter;
};
