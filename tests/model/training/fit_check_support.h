#pragma once
// Runs the official FIT SDK decoder (tests/tools/fit-check, installed by
// `npm ci` from the test build) on a file and hands back its JSON answer.

#include "../../support/test_paths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

struct TFitCheckResult {
  QString error;        // non-empty when the checker could not run
  QJsonObject answer;   // isFIT, integrity, errors, messages
  QJsonObject messages() const { return answer.value("messages").toObject(); }
  QJsonArray list(const char* name) const { return messages().value(name).toArray(); }
};

// True when the checker ran and found the file intact and readable.
inline bool intact(const TFitCheckResult& check) {
  return check.error.isEmpty() && check.answer["isFIT"].toBool() &&
         check.answer["integrity"].toBool() && check.answer["errors"].toArray().isEmpty();
}

inline TFitCheckResult runFitCheck(const QString& fitFile) {
  TFitCheckResult result;
  const QString dir = sourceDir() + "/tests/tools/fit-check";
  if (!QFile::exists(dir + "/node_modules/@garmin/fitsdk/package.json")) {
    result.error = "FIT checker not installed: run `npm ci` in " + dir +
                   " (the model_training_tests build does it)";
    return result;
  }
  QProcess node;
  node.setWorkingDirectory(dir);
  node.start("node", {dir + "/fit-check.mjs", fitFile});
  if (!node.waitForFinished(60000)) {
    result.error = "node did not finish: " + node.errorString();
    return result;
  }
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(node.readAllStandardOutput(), &parseError);
  if (!doc.isObject()) {
    result.error = "checker gave no JSON: " + parseError.errorString() + " / " +
                   QString::fromUtf8(node.readAllStandardError());
    return result;
  }
  result.answer = doc.object();
  return result;
}
