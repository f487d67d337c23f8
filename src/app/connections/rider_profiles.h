#pragma once
// The rider profile edits of the Rider tab and the profiles grid of the
// Extra tab (sgProfiles): what each edit lets through (validators), the
// checks when the rider leaves an edit (FTP, maximum heart rate, threshold
// pace, weight and height with the BMI, e-mail), the zone questions after a
// changed FTP or maximum heart rate (121 to 124), a new profile ("Create
// New"), deleting one (question 7) and making a profile rider 1 or rider 2.
//
// Main thread only. The rider of a pending delete question travels as its
// riderID and is looked up again at the answer.

#include "app/connections/connections_cloud.h"
#include "ui/grid_view.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QWidget;
class TAnswerRouter;
class TConnectionsPage;
class TGridModel;
class TRider;
class TRiderDisplayWorker;

struct TRiderProfilesHooks {
  std::function<bool()> phoneMode;
  std::function<QString()> toolEmailAddress;
  std::function<void(const QString& text)> showError;
  // A question whose answer carries the rider's ID.
  std::function<void(const QString& text, int yes, int no, const QString& riderID)> showQuestion;
  std::function<void()> stopPreBLESearch;
  std::function<void()> fillConnectionsCombos;
  std::function<void(int panel)> inputFirstUserProfile;
  std::function<void()> refreshEditor;
  // The running ride's record of rider 1 or 2 takes a new FTP / maximum
  // heart rate (nothing when no ride runs).
  std::function<void(int rider, int ftp)> trainingFtp;
  std::function<void(int rider, int maxBPM)> trainingMaxBPM;
  std::function<void()> displayRiderHello;
  // An FTP (ftp) or maximum-heart-rate edit of rider 1 or 2 waits for its
  // exit check (pending) or has had it.
  std::function<void(int rider, bool ftp, bool pending)> pendingExit;
};

class TRiderProfiles {
public:
  TRiderProfiles(TConnectionsPage& page, IConnectionsCloud& cloud, TRiderProfilesHooks hooks);
  ~TRiderProfiles();
  TRiderProfiles(const TRiderProfiles&) = delete;
  TRiderProfiles& operator=(const TRiderProfiles&) = delete;

  // ---- edits (rider 1 or 2) ----------------------------------------------------------
  void eConnectionsFTPExit(int rider);
  void eConnectionsMaxBPMExit(int rider);
  void eConnectionsTPaceExit(int rider);
  // Leaving a height (heightEdit) or weight edit of the panel's rider.
  void eConnectionsHeightExit(int rider, bool heightEdit);
  void eConnectionsEmailExit(int rider);
  // The tab change's pending exits ("eConnectionsFTP1Exit", …).
  void commitRiderEdit(const QString& handler);
  // An FTP (power) or maximum heart rate that came with new zones (a
  // platform's zones taken over): edit and value follow as after an exit,
  // without the question whether the zones should be input new.
  void takeThreshold(int rider, bool power, int value);
  // An FTP (or pace) or maximum-heart-rate edit was typed in and not left.
  std::array<bool, 2> ftpChanged{false, false};
  std::array<bool, 2> bpmChanged{false, false};
  // FTP (a runner's pace in seconds) and maximum heart rate of the edits; -1 none.
  std::array<int, 2> ftp{-1, -1};
  std::array<int, 2> maxBPM{-1, -1};

  // ---- profiles ----------------------------------------------------------------------
  // sender "pConnections2" puts the new profile into panel 2.
  void btConnectionsNewRiderClick(const QString& sender = {});
  void btConnectionsNewRider2Click();
  void btConnectionsDeleteRiderClick();
  void displayProfileGrid();
  void sgProfilesCellClick(int row, int column);
  // index into the rider list; column 2 ("as Profile 1") or -1, 3 ("as
  // Profile 2") or -2, 4 (Delete).
  void processProfile(int index, int column);
  bool skipCheckDeviceUsage = false;
  // The grid's request to the deferred-action worker (row 54).
  std::atomic<bool> doProcessProfile{false};
  int doProcessProfileRow = -1;
  int doProcessProfileCol = -1;
  // The rider a start-page choice was made for; empty for the grid's. A list
  // that changed before the row ran must not put another rider in the slot.
  QString doProcessProfileRiderID;
  // The start page's rider picture: the rider at index into slot -1 or -2.
  void chooseProfile(int index, int column, const QString& riderID);

  void registerAnswers(TAnswerRouter& router);
  void registerRows(TRiderDisplayWorker& worker);
  void place();
  TGridModel& grid() { return *grid_; }
  TRiderProfilesHooks& hooks() { return hooks_; }
  TGridView* gridView() { return view_; }

private:
  void connectEdits(int rider);
  void setPending(int rider, bool ftpEdit, bool pending);
  std::optional<int> numberExit(int rider, bool power);
  void askZones(int rider, bool power);
  void askDelete(TRider* rider, const char* label);
  void deleteRider(const QString& riderID);
  void tick(const QString& box, bool checked);
  // The columns as wide as their texts in the grid's present font.
  void fitColumns();
  TRider* newRider(bool withEmail);
  QLineEdit* edit(const QString& name) const;

  TConnectionsPage& page_;
  IConnectionsCloud& cloud_;
  TRiderProfilesHooks hooks_;
  std::unique_ptr<TGridModel> grid_;
  QPointer<TGridView> view_;
  // The context of the controls' connections: the page outlives these
  // handlers, and an edit left by the window's closing must not reach them.
  QObject receiver_;
};
