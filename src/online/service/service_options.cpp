/*
 * Turns the command line into a TServiceOptions, opens the store it names and sets up the first
 * client's key file. parse strips a leading "keys" or "race" command first and then reads the
 * remaining words as options, so a command has to come before its options. openStore picks the
 * database from the parsed fields, and ensureKeyFile needs an engine that is already open.
 */
#include "online/service/service_options.h"

#include "online/tablestore/sql_engine.h"
#include "online/tablestore/table_api.h"

#include <QFile>
#include <QFileInfo>

bool TServiceOptions::parse(const QStringList& words, TServiceOptions* options, QString* error) {
  // Filled here and copied out only at the end, so a bad line leaves the caller's options as they
  // were.
  TServiceOptions o;
  QStringList rest = words;
  // A lone "keys" doesn't match and ends up in the option loop as an unknown argument.
  if (rest.size() >= 2 && rest[0] == "keys") {
    if (rest[1] != "add" || rest.size() < 3 || rest[2].startsWith("--")) {
      *error = "keys add ACCOUNT";
      return false;
    }
    o.addKey = true;
    o.account = rest[2].trimmed();
    rest = rest.mid(3);
  } else if (!rest.isEmpty() && rest[0] == "race") {
    if (rest.size() >= 3 && rest[1] == "import" && !rest[2].startsWith("--")) {
      o.raceImport = rest[2];
      rest = rest.mid(3);
    } else if (rest.size() >= 2 && rest[1] == "export") {
      o.raceExport = true;
      rest = rest.mid(2);
      // The id is optional: in "race export --db a.sqlite" the next word is an option, and every
      // event is exported.
      if (!rest.isEmpty() && !rest[0].startsWith("--")) {
        bool ok = false;
        o.raceExportEvent = rest[0].toLongLong(&ok);
        // 0 is refused when typed, because in raceExportEvent it stands for every event.
        if (!ok || o.raceExportEvent <= 0) {
          *error = "race export [EVENT-ID]: bad event id " + rest[0];
          return false;
        }
        rest = rest.mid(1);
      }
    } else {
      *error = "race import EVENT.json | race export [EVENT-ID]";
      return false;
    }
  }
  for (int i = 0; i < rest.size(); ++i) {
    const QString& word = rest[i];
    const bool hasValue = i + 1 < rest.size();
    const QString value = hasValue ? rest[i + 1] : QString();
    auto take = [&](QString* field) {
      if (!hasValue) return false;
      *field = value;
      // Steps over the value, while the loop's own step passes the option. In "--db a.sqlite
      // --port 80", i goes from 0 to 1 here and on to 2, at "--port".
      ++i;
      return true;
    };
    bool ok = true;
    if (word == "--listen") ok = take(&o.listen);
    else if (word == "--db") ok = take(&o.database);
    else if (word == "--pg") ok = take(&o.postgres);
    else if (word == "--content") ok = take(&o.contentDir);
    else if (word == "--content-auth-file") ok = take(&o.contentAuthFile);
    else if (word == "--key-file") ok = take(&o.keyFile);
    else if (word == "--port") {
      o.port = value.toInt(&ok);
      ok = ok && hasValue && o.port >= 0 && o.port <= 65535;
      ++i;
    } else {
      *error = "unknown argument " + word;
      return false;
    }
    if (!ok) {
      *error = "bad value for " + word;
      return false;
    }
  }
  // An account of blanks alone passes the check above and is empty only after trimming.
  if (o.addKey && o.account.isEmpty()) {
    *error = "keys add ACCOUNT: the account is empty";
    return false;
  }
  *options = o;
  return true;
}

QString TServiceOptions::usage() {
  return "spindora-cloud [--listen ADDRESS] [--port N] [--db FILE | --pg CONNINFO]\n"
         "               [--content DIR] [--content-auth-file FILE] [--key-file FILE]\n"
         "spindora-cloud keys add ACCOUNT [--db FILE | --pg CONNINFO]\n"
         "spindora-cloud race import EVENT.json [--db FILE | --pg CONNINFO]\n"
         "spindora-cloud race export [EVENT-ID] [--db FILE | --pg CONNINFO]\n";
}

std::unique_ptr<TSqlEngine> TServiceOptions::openStore() const {
  // database has a default, so postgres decides: with both --db and --pg given, PostgreSQL is
  // used.
  return postgres.isEmpty() ? TSqlEngine::openSqlite(database) : TSqlEngine::openPostgres(postgres);
}

bool ensureKeyFile(TSqlEngine& engine, const QString& file, const QString& account, QString* error) {
  constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
  QFile keyFile(file);
  if (QFileInfo::exists(file)) {
    // Whatever made it, it is a secret.
    constexpr QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                           QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Rights are narrowed before the key is read, and only where group or others have some: 0640
    // becomes 0600, while 0400 stays.
    if ((keyFile.permissions() & kOthers) && !keyFile.setPermissions(kOwnerOnly)) {
      *error = "can´t make " + file + " private";
      return false;
    }
    if (!keyFile.open(QIODevice::ReadOnly)) {
      *error = "can´t read " + file + ": " + keyFile.errorString();
      return false;
    }
    // A file written below ends in a line break, which must not go into the hash or the key
    // wouldn't match.
    const QByteArray key = keyFile.readAll().trimmed();
    if (key.isEmpty()) {
      *error = file + " holds no key";
      return false;
    }
    const QByteArray hash = TTableApi::keyHash(key);
    // A key the store knows is not added again and keeps its account, even if another one is
    // passed in.
    if (engine.accountOfKey(hash).isEmpty()) engine.addKey(hash, account);
    return true;
  }
  // Created private, never readable by others for a moment.
  if (!keyFile.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) {
    *error = "can´t write " + file + ": " + keyFile.errorString();
    return false;
  }
  // Made only once the file is open, so a path that can't be created ends the call before this.
  // The flush below is checked too, as write may only have filled the buffer.
  const QString key = TTableApi::createKey(engine, account);
  if (keyFile.write(key.toLatin1() + '\n') < 0 || !keyFile.flush()) {
    *error = "can´t write " + file + ": " + keyFile.errorString();
    return false;
  }
  return true;
}
