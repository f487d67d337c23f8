#pragma once
// TRaceEventTables: the event-table flows of the cloud helper and the
// handlers of the csEventTables component. An event is read by its pass
// code in a chain of one request and one answer per table (event,
// categories, runs, athletes); the state value of the component says which
// step an answer belongs to. Clients write back only the run prepared next
// ("nextRunID"), the organizer's refresh time ("lastRefresh") and each
// athlete's result time ("resultTime").
//
// Every answer arrives on the main thread. getNextRunID may be called from
// the lane poll's worker; its answer comes back through the same handlers.

#include "online/cloud/my_cloud_helper.h"
#include "online/group/race/race_event.h"

#include <QDateTime>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What the event tables hand to the race-event dialog (main thread).
class IRaceEventDialog {
public:
  virtual ~IRaceEventDialog() = default;
  // nullopt: the query failed; else one line per event "id|name|date|lanes".
  virtual void displayEventQueryResult(const std::optional<QStringList>& lines) = 0;
  virtual void errorOpenEventStep2(const QString& detail) = 0;
  virtual void openEventStep2() = 0;
  // "<next run id>|<last refresh>"
  virtual void processNextRunIDResponse(const QString& answer) = 0;
  virtual void prepareRace(bool success) = 0;
  // The component has connected: show the dialog again.
  virtual void showEventForm() = 0;
  // The event being loaded; null when there is none.
  virtual TRaceEvent* raceEvent() = 0;
  virtual qint64 eventID() const = 0;
  virtual qint64 myRunID() const = 0;
};

// A result waiting to be written: the athlete's row and the finish time.
struct TPendingAthleteResult {
  qint64 athleteID = -1;
  qint64 resultTime = -1;
};

struct TRaceEventTablesPorts {
  std::function<void(const QString& text)> showError;
  std::function<QDateTime()> now;  // the organizer's refresh time
  // The pending results of the active trainings (athlete id 0 or more).
  std::function<std::vector<TPendingAthleteResult>()> pendingResults;
  // Sets the pending result fields of both trainings back to -1.
  std::function<void()> clearPendingResults;
};

class TRaceEventTables {
public:
  static inline const QString kEventTable = QStringLiteral("cloudRaceEvent");
  static inline const QString kCategoryTable = QStringLiteral("cloudRaceCategories");
  static inline const QString kRunTable = QStringLiteral("cloudRaceRun");
  static inline const QString kAthleteTable = QStringLiteral("cloudRaceAthlete");

  // Takes over the events of helper.csEventTables().
  TRaceEventTables(TMyCloudHelper& helper, TRaceEventTablesPorts ports);
  TRaceEventTables(const TRaceEventTables&) = delete;
  TRaceEventTables& operator=(const TRaceEventTables&) = delete;

  void setDialog(IRaceEventDialog* dialog) { dialog_ = dialog; }
  IRaceEventDialog* dialog() const { return dialog_; }

  bool connectedStellarEvents() const { return helper_.connectedStellarEvents(); }
  // Connects the component; the dialog is shown again once connected.
  void connectEvents();

  // The pass-code search; the dialog gets the lines.
  void getCloudRaceEvents(const QString& passCode);
  static std::optional<QStringList> processEventQueryResult(const TCloudResult& result);

  // Starts loading the event; the returned event is empty until the
  // dialog's openEventStep2. role and fromRefresh: the event being opened.
  std::unique_ptr<TRaceEvent> openCloudRaceEvent(const QString& eventIdText, int role = -1,
                                                 bool fromRefresh = false);

  // Lanes: prepares and sends the poll of the event row.
  void prepareRequestCloudRaceEvent(qint64 eventID);
  void getNextRunID();

  // Organizer: selects the event table for publishing a run, then (once
  // the race session is stored) writes the run as "nextRunID".
  void preparePrepareRace();
  void publishRun(qint64 runID);
  void resetNextRaceID(qint64 eventID);

  // At the last distance lap: writes the pending results of the trainings.
  void writeAthleteResults();

private:
  // A call into this object that does nothing once it is gone: the cloud
  // component outlives it and may still deliver an answer or start a
  // waiting flow at the program's end.
  template <typename F>
  auto whileAlive(F f) {
    return [alive = std::weak_ptr<int>(alive_), f = std::move(f)](auto&&... args) {
      if (!alive.expired()) f(std::forward<decltype(args)>(args)...);
    };
  }

  TCloudDataStore& ds() { return helper_.csEventTables(); }
  void send(TCSEventTable state, std::function<void()> request);
  void selectAndGetMetaData(TCSEventTable state, const QString& table);
  void onConnected(const TCloudResult& r);
  void onTokensFailed(const TCloudResult& r);
  void onMetaData(const TCloudResult& r);
  void onQuery(const TCloudResult& r);
  void onUpdate(const TCloudResult& r);
  void setEventValues(TRaceEvent& event, const TCloudResult& r);
  void failLoad(const QString& log, const QString& detail, const TCloudResult& r);
  void connectFailed();

  TMyCloudHelper& helper_;
  TRaceEventTablesPorts ports_;
  IRaceEventDialog* dialog_ = nullptr;
  // The event being opened.
  int eventTmpRole_ = -1;
  bool eventTmpFromRefresh_ = false;
  QDateTime eventTmpRefreshDate_;
  // The event row the lanes poll.
  std::atomic<qint64> pollEventID_{0};
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
