#pragma once
// Results of leaderboard workouts: each ride is inserted as one row of
// "SpindoraLeaderboard" and mailed with its GPX file to the address the
// leaderboard gave. Results wait in a queue worked from the front, one
// insert at a time, on csStellarDS (state LEADERBOARD_INSERT); all on the
// main thread.

#include "foundation/lifetime.h"
#include "online/cloud/cloud_workouts.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TRider;
class TRiderList;
class TTraining;

class TLeaderboardEntry {
public:
  TRider* rider = nullptr;  // not owned
  std::shared_ptr<TTraining> training;
  QString riderEmail;
  QString filename;  // the GPX file
};
using TLeaderboardList = std::vector<std::unique_ptr<TLeaderboardEntry>>;

struct TLeaderboardMail {
  QString receiver, subject, body, attachment, replyTo, okText, errorText;
};

struct TLeaderboardPorts {
  std::function<TRiderList*()> riders;
  std::function<QString()> knownEmail;  // getKnownEmailAddress
  std::function<void(const QString& text)> showError;
  // Sends the mail and runs sent at the end of its send, sent or not.
  std::function<void(const TLeaderboardMail& mail, std::function<void()> sent)> sendMail;
  std::function<bool(TTraining& training)> saveTraining;
  // The trainings page: progress, its date label and upload button.
  std::function<void(int percent, const QString& text)> connectionsProgress;
  std::function<QString()> dateInfo;
  std::function<void(const QString& text)> setDateInfo;
  std::function<void()> enableUploadButton;
};

class TLeaderboardCloud {
public:
  static const QString kTable;

  TLeaderboardCloud(TMyCloudHelper& helper, TStellarDSHandlers& handlers, TLeaderboardPorts ports);

  // Checks and queues one result; false when nothing was queued.
  bool uploadTrainingToLeaderboard(const std::shared_ptr<TTraining>& training);
  void writeLeaderboardEntry(TRider* rider, const std::shared_ptr<TTraining>& training, const QString& filename,
                             const QString& riderEmail);
  int queued() const { return int(leaderboardList.size()); }

  // The text of a duration in the mail: net seconds, or net "/" gross.
  static QString resultDuration(qint64 nettoMs, qint64 bruttoMs);
  // The program's way to send a result: the application's mail sender, the
  // GPX file attached. The sender takes one mail at a time: the next result
  // waits for the end of this one.
  static void sendResultMail(const TLeaderboardMail& mail, std::function<void()> sent);

private:
  void startChain();
  void insertLeaderboardEntry();
  void answered(const TCloudResult& r);
  void chainStopped(const TCloudResult& r);
  TCloudDataStore& ds() { return helper.csStellarDS(); }

  TMyCloudHelper& helper;
  TLeaderboardPorts ports;
  TLeaderboardList leaderboardList;
  bool awaitingInsert = false;
  bool awaitingMail = false;  // the front result's mail is being sent
  bool chainQueued = false;  // started, the table not reached yet
  // Last: queued flows and answers do nothing once this object is gone.
  TLifetime lifetime_;
};
