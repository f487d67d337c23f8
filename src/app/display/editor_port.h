#pragma once
// What the exercise panel asks of the workout editor: its leg grid
// sgExercise follows a clicked bar (a pending comment edit is committed
// first), its leg controls follow a newly loaded workout's first leg, and
// its fill-to-playlist button btLegFillToPlaylist follows the length of the
// main playlist. TRecordingEditorPort records each call as a
// line for the tests and stands in for the editor until it exists.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class IEditorPort {
public:
  virtual ~IEditorPort() = default;
  // The editor page is shown, a leg is edited and its comment edit
  // eLegComment differs from the leg's comment.
  virtual bool legCommentPending() const = 0;
  // Commits the comment edit (eLegCommentExit).
  virtual void commitLegComment() = 0;
  // The leg grid sgExercise: its first shown row and how many rows it shows.
  virtual int topRow() const = 0;
  virtual int visibleRowCount() const = 0;
  virtual void selectRow(int row) = 0;
  // sgExerciseCellClick: the editor shows the leg of that row.
  virtual void cellClick(int column, int row) = 0;
  virtual void setTopRow(int row) = 0;
  virtual void setLegFillToPlaylistEnabled(bool enabled) = 0;
  // editLeg, editSeq and their numbers become the leg's; the editor's
  // sequence and leg controls show it (displayLegEditor).
  virtual void displayLegEditor(int seqNr, int loopNr, int legNr) = 0;
};

class TRecordingEditorPort : public IEditorPort {
public:
  QStringList calls;
  // Where the calls go instead of the list (the program's stand-in logs them).
  std::function<void(const QString&)> sink;
  // Answers and the grid's state.
  bool commentPending = false;
  int top = 0;
  int visibleRows = 10;
  std::optional<bool> legFillToPlaylistEnabled;

  bool legCommentPending() const override { return commentPending; }
  void commitLegComment() override {
    commentPending = false;
    note("commitLegComment");
  }
  int topRow() const override { return top; }
  int visibleRowCount() const override { return visibleRows; }
  void selectRow(int row) override { note(QString("selectRow %1").arg(row)); }
  void cellClick(int column, int row) override { note(QString("cellClick %1 %2").arg(column).arg(row)); }
  void setTopRow(int row) override {
    top = row;
    note(QString("setTopRow %1").arg(row));
  }
  void setLegFillToPlaylistEnabled(bool enabled) override {
    // Logged only when it changes: every redraw of the chart sets it.
    if (legFillToPlaylistEnabled == enabled) return;
    legFillToPlaylistEnabled = enabled;
    note(QString("setLegFillToPlaylistEnabled %1").arg(enabled));
  }
  void displayLegEditor(int seqNr, int loopNr, int legNr) override {
    note(QString("displayLegEditor %1 %2 %3").arg(seqNr).arg(loopNr).arg(legNr));
  }

private:
  void note(const QString& call) {
    if (sink) sink(call);
    else calls << call;
  }
};
