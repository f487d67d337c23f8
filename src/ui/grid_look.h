#pragma once
// The shared looks of the window's plain grids, on any table view (the grid
// layer's TGridView or a plain QTableView):
// - the cell layout: no cell borders, header cells a gradient of the
//   style's header colours, data rows alternating from the standard colour
//   (a row colour the model sets itself wins), the grid background where
//   no cell is;
// - the cell properties: a cell that shows a picture draws it over the whole
//   cell (kept in proportion, centred), not as a small icon beside its text.
// Both share one delegate per view; binding again only updates it.

#include "ui/style_colours.h"

#include <QFont>
#include <QStyledItemDelegate>

#include <optional>
#include <utility>

class QTableView;

class TGridLook : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit TGridLook(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

  void setColours(const TStyleColours& colours) { cellColours = colours; }
  const std::optional<TStyleColours>& colours() const { return cellColours; }
  void setStretchPictures(bool on) { stretch = on; }
  bool stretchPictures() const { return stretch; }
  // The font every cell's text is drawn in, in place of the view's (a grid
  // whose narrow columns take a smaller one); none: the view's.
  void setTextFont(std::optional<QFont> font) { textFont = std::move(font); }
  const std::optional<QFont>& cellTextFont() const { return textFont; }
  // The font a text is drawn in within room pixels: font itself where it
  // fits, else the largest smaller size that fits, down to 8 pixels (6
  // points), else that least size (the text is cut there).
  static QFont fittedFont(const QFont& font, const QString& text, int room);

  // Where a picture of size is drawn in cell: as large as the cell allows
  // without distorting it, centred.
  static QRect pictureRect(const QRect& cell, const QSize& size);
  // The header sections' style sheet: header font colour, gradient fill
  // from gridHeaderColor1 to gridHeaderColor (the other way round with
  // fromHeaderColor), no border.
  static QString headerStyleSheet(const TStyleColours& colours, bool fromHeaderColor = false);
  // The view's style sheet: the grid background where no cell is, and with
  // selection the selected row in gridSelectionColor with a white font.
  static QString viewStyleSheet(const TStyleColours& colours, bool selection = false);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
  std::optional<TStyleColours> cellColours;
  bool stretch = false;
  std::optional<QFont> textFont;
};

// The look of one view, made on first use; null for a null view and for a
// view with a cell delegate of its own (left as it is).
TGridLook* gridLookOf(QTableView* grid);
// The standard cell layout in the given colours, with the frame of
// applyGridFrame below (its header's direction and selection as there).
void sgStandardGetCellLayout(QTableView* grid, const TStyleColours& colours, bool headerFromHeaderColor = false,
                             bool selection = false);
// The grid's frame in the given colours: the background where no cell is and
// the header cells, with selection also the selected row's colours. The
// cells keep the look their model and delegate give them; grids with a cell
// look of their own still follow the style here.
void applyGridFrame(QTableView* grid, const TStyleColours& colours, bool headerFromHeaderColor = false,
                    bool selection = false);
// Pictures drawn over the whole cell.
void sgStandardGetCellProperties(QTableView* grid);
