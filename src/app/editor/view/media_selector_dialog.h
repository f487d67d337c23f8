#pragma once
// The media selector (TfMediaSelector): the panel pMediaSelector over the
// window's background that offers to fill the workout's music and to choose
// a video for it. First stage: the question with "music and video", "only
// music", "only video" and "No", the video hint and the videos; the video
// step leaves only the videos and "no Video". A pick hands the row's kind
// (column 5) and file (column 6) to the owner. Made on first use and reset
// to the first stage on every showing. Main thread only.

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

struct TMediaSelectorHooks {
  // btEditorAutoMusicClick(btQuestionYes).
  std::function<void()> autoMusic;
  // A video chosen: column 5 ("P" or the download index) and column 6.
  std::function<void(const QString& kind, const QString& file)> picked;
  // The dialog closed: the window's menu and workout panel usable again.
  std::function<void()> closed;
};

class TfMediaSelector : public QWidget {
public:
  TfMediaSelector(QWidget* background, TMediaSelectorHooks hooks);

  void translate();
  // The first stage with these rows (seven cells each).
  void showRows(const QString& headersLine, const std::vector<QStringList>& rows);
  void myResizeTab(int tabWidth, int tabHeight, int posX, int posY);

  void btAudioYesClick();
  void btAudioYesReadyClick();
  void btAudioNoClick();
  void btAudioNoReadyClick() { btReadyClick(); }
  void btReadyClick();
  void sgVideosCellClick(int column, int row);

  bool firstStage() const { return firstStage_; }
  bool videosShown() const { return videosShown_; }

private:
  QPushButton* button(const char* name);
  void place();

  TMediaSelectorHooks hooks;
  QLabel* mMusicQuestion = nullptr;
  QPushButton* btAudioYes = nullptr;
  QPushButton* btAudioYesReady = nullptr;
  QPushButton* btAudioNo = nullptr;
  QPushButton* btAudioNoReady = nullptr;
  QLabel* lVideoInfo = nullptr;
  QTableWidget* sgVideos = nullptr;
  bool firstStage_ = true;   // the question and its four answers show
  bool videosShown_ = true;  // the grid shows (no video picked yet)
};
