#pragma once
// Platform logins kept in the cloud: one row of "SpindoraPlatformTokens" per
// verified e-mail address, written after the connections were saved and read
// at start-up or right after an address was verified, so a rider finds the
// logins of one computer on another.
//
// The flows run on csStellarDS (states READ_TOKEN and WRITE_TOKEN), each
// answer handled on the main thread. Tokens never reach the log: only the
// scrambled address and counts do.

#include "foundation/lifetime.h"
#include "online/cloud/cloud_workouts.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TRiderList;
class TRider;

// One queued write: the row key (the scrambled verified address) and the
// column values in the order they are written.
class TPlatformTokenEntry {
public:
  QString email;
  std::vector<std::pair<QString, QString>> columns;
};
using TPlatformTokenList = std::vector<std::unique_ptr<TPlatformTokenEntry>>;

struct TPlatformTokenPorts {
  // A read applied tokens: the Connections page is marked changed.
  std::function<void()> connectionsChanged;
};

class TPlatformTokenCloud {
public:
  static constexpr int kTokenKey = 9148;
  static const QString kTable;

  TPlatformTokenCloud(TMyCloudHelper& helper, TStellarDSHandlers& handlers, TPlatformTokenPorts ports);

  // Main thread. riders must outlive the answers.
  void readPlatformTokens(TRiderList& riders);
  void writePlatformTokens(TRiderList& riders);
  // Applies token rows to the riders whose verified address matches.
  void readPlatformTokensAfterRead(TRiderList& riders, const std::vector<TCloudRow>& rows);

  // One platform's column value and how it is read back (tests, the rows).
  static QString columnValue(const TRider& rider, int platformIndex);
  static QString formatLifetime(TDateTime lifetime);
  // 0 for an empty text, "null" or a text that is no date-time.
  static TDateTime parseLifetime(const QString& text);

  bool writeRunning() const { return !platformTokenList.empty(); }

private:
  void registerSteps();
  void startWritePass(TRiderList& riders);
  void writePlatformTokensAfterRead();
  void writeFailed(const QString& log);
  TCloudDataStore& ds() { return helper.csStellarDS(); }

  TMyCloudHelper& helper;
  TPlatformTokenPorts ports;
  TPlatformTokenList platformTokenList;
  std::vector<TCloudRow> lastRows;  // of the write pass's query
  TRiderList* readRiders = nullptr;
  TRiderList* writeRiders = nullptr;
  bool writeOk = true;
  // Last: queued flows and answers do nothing once this object is gone.
  TLifetime lifetime_;
};
