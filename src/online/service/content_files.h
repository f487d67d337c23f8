#pragma once
// The content host's files as spindora-cloud serves them below "/content/":
// GET only, confined to one folder (no "..", no link that leads out, no
// folder listing), no service key. Basic authentication is asked when a
// user is configured.

#include <QByteArray>
#include <QString>

struct TContentAnswer {
  int status = 404;
  QString file;          // set for 200
  QByteArray mimeType;   // set for 200
  QByteArray challenge;  // set for 401: the WWW-Authenticate value
};

class TContentFiles {
public:
  TContentFiles() = default;
  // root: the folder served; empty: nothing is served (404).
  explicit TContentFiles(const QString& root);
  // The user and password every request must send; empty user: no
  // authentication.
  void setCredentials(const QByteArray& user, const QByteArray& password);
  // Reads "user:password" from the first line of a file.
  bool readCredentials(const QString& file, QString* error);

  bool enabled() const { return !root_.isEmpty(); }
  const QString& root() const { return root_; }

  // relativePath: the decoded path after "/content/".
  TContentAnswer resolve(const QString& relativePath, const QByteArray& authorization) const;

private:
  bool authorized(const QByteArray& authorization) const;

  QString root_;  // canonical
  QByteArray user_;
  QByteArray password_;
};
