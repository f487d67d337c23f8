#pragma once
// The workout info panel over the grid, under the clicked row: the
// description as restricted rich text (no links opened, no resources
// loaded), the media list, the picture, a button per media variant, the
// done or favourite toggle, and group session, export and delete. The
// picture of a downloadable workout is fetched from the content host on a
// worker thread, through the HTTP client the program hands over (the
// network module's); a fetch started later wins over an earlier one still on
// its way.

#include "app/library/exercise_info.h"

#include <QFrame>
#include <QPixmap>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextBrowser;
class IHttpFetch;
class TWorkerThread;

struct TInfoPanelHooks {
  std::function<void(const QString& tag)> variantClick;
  std::function<void(const QString& tag)> doneClick;
  std::function<void(const QString& tag)> favouriteClick;
  std::function<void(const QString& gridCode)> groupClick;
  std::function<void(const QString& gridCode)> exportClick;
  std::function<void(const QString& gridCode)> deleteClick;
  std::function<void()> closeClick;
};

class TExerciseInfoPanel : public QFrame {
public:
  explicit TExerciseInfoPanel(QWidget* grid);
  // Waits for the fetches on their way; their pictures are dropped.
  ~TExerciseInfoPanel() override;

  void setHooks(TInfoPanelHooks panelHooks) { hooks = std::move(panelHooks); }
  // The client of each picture fetch; without one a picture stays unfetched
  // (logged).
  void setHttp(std::function<std::unique_ptr<IHttpFetch>()> factory) { http = std::move(factory); }
  // Fills the panel (readExerciseInfo's result); a picture address starts
  // its fetch.
  void showInfo(const TExerciseInfoView& view);
  const TExerciseInfoView& info() const { return current; }
  // The favourite toggle after a click.
  void setFavourite(const TFavouriteLook& look);
  // The group button's invitation: the variant buttons that load a local
  // variant say "Invite", the others and group, delete and export hide.
  void showInvitation(const std::array<bool, kSlotCount>& canInvite);

  // A picture answer of fetch number generation; only the newest is shown.
  void pictureArrived(int generation, const QByteArray& bytes, const QString& address);
  int downloadImageIndex() const { return imageIndex; }
  QString shownPicture() const { return pictureName; }
  QPushButton* variantButton(int slot) const { return variantButtons[size_t(slot)]; }
  QLabel* variantTitle(int slot) const { return variantTitles[size_t(slot)]; }
  QLabel* variantInfo(int slot) const { return variantInfos[size_t(slot)]; }
  QPushButton* doneButton() const { return sgExercisesDone; }
  QPushButton* favouriteButton() const { return sgExercisesFavorits; }
  QPushButton* exportButton() const { return sgExercisesZWO; }
  QPushButton* deleteButton() const { return sgExercisesDelete; }
  QPushButton* groupButton() const { return sgExercisesGroup; }
  QTextBrowser* memo() const { return sgExercisesMemo; }
  QPlainTextEdit* playlist() const { return sgExercisesPlaylist; }
  // The window's layout places the panel's controls: the panel stops
  // arranging them itself.
  void setPlacedByLayout(bool placed) { placedByLayout = placed; }

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void fetchPicture(const QString& address);
  void showPictureFile(const QString& file);
  void showPicture(const QPixmap& picture);
  void scalePicture();
  void arrange();

  TInfoPanelHooks hooks;
  TExerciseInfoView current;
  QTextBrowser* sgExercisesMemo = nullptr;
  QPlainTextEdit* sgExercisesPlaylist = nullptr;
  QLabel* sgExercisesImage = nullptr;
  std::array<QPushButton*, kSlotCount> variantButtons{};
  std::array<QLabel*, kSlotCount> variantTitles{};
  std::array<QLabel*, kSlotCount> variantInfos{};
  QPushButton* sgExercisesDone = nullptr;
  QPushButton* sgExercisesFavorits = nullptr;
  QPushButton* sgExercisesGroup = nullptr;
  QPushButton* sgExercisesZWO = nullptr;
  QPushButton* sgExercisesDelete = nullptr;
  QWidget* sgExercisesPanelClose = nullptr;
  QPushButton* iExercisesPanelClose = nullptr;
  bool placedByLayout = false;
  std::function<std::unique_ptr<IHttpFetch>()> http;
  std::vector<std::unique_ptr<TWorkerThread>> fetches;
  // Cleared first at the end: answers handed over later are dropped.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  // Set when the panel goes away: its fetches stop.
  std::shared_ptr<std::atomic<bool>> closing = std::make_shared<std::atomic<bool>>(false);
  int imageIndex = 0;
  QString pictureName;
  // The picture as loaded; the label shows it scaled to its own size, which
  // the window's layout may set only after the picture arrived.
  QPixmap picture;
};
