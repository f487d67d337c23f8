#pragma once
// spindora-cloud's command line and the set-up steps it asks for.
//
//   spindora-cloud [--listen ADDRESS] [--port N] [--db FILE | --pg CONNINFO]
//                  [--content DIR] [--content-auth-file FILE] [--key-file FILE]
//   spindora-cloud keys add ACCOUNT [--db FILE | --pg CONNINFO]
//   spindora-cloud race import EVENT.json [--db FILE | --pg CONNINFO]
//   spindora-cloud race export [EVENT-ID] [--db FILE | --pg CONNINFO]
//
// Defaults: 127.0.0.1, port 8650 (0: a free port, told in the start line),
// the SQLite file "spindora-cloud.sqlite" in the current folder.

#include <QString>
#include <QStringList>

#include <memory>

class TSqlEngine;

struct TServiceOptions {
  QString listen = QStringLiteral("127.0.0.1");
  int port = 8650;
  QString database = QStringLiteral("spindora-cloud.sqlite");
  QString postgres;  // conninfo; set: PostgreSQL instead of SQLite
  QString contentDir;
  QString contentAuthFile;
  QString keyFile;
  QString keyFileAccount = QStringLiteral("local");
  // "keys add ACCOUNT"
  bool addKey = false;
  QString account;
  // "race import FILE", "race export [EVENT-ID]" (0: every event)
  QString raceImport;
  bool raceExport = false;
  qint64 raceExportEvent = 0;

  // Words after the program name; false with error set for a bad line.
  static bool parse(const QStringList& words, TServiceOptions* options, QString* error);
  static QString usage();

  // The store the options name; raises TStoreError.
  std::unique_ptr<TSqlEngine> openStore() const;
};

// The key of a key file, for the service's first client: an existing file's
// key is registered when the store lacks it; a missing file gets a new key,
// written readable by its owner alone (0600). False with error on failure.
bool ensureKeyFile(TSqlEngine& engine, const QString& file, const QString& account, QString* error);
