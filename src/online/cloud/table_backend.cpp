/*
 * Gathers a paged query into one answer by sending the same body again with the "after" mark of
 * the previous page.
 */
#include "online/cloud/table_backend.h"

#include <QJsonArray>

TTableAnswer queryAllPages(TTableBackend& backend, const QString& path, const QJsonObject& body) {
  QJsonArray rows;
  QString after = "0";
  for (;;) {
    QJsonObject page = body;
    page.insert("after", after);
    TTableAnswer answer = backend.send({"POST", path, page});
    if (!answer.ok()) return answer;
    for (const QJsonValue& row : answer.body.value("rows").toArray()) rows.append(row);
    const QString next = answer.body.value("after").toString();
    // A service that does not move on must not keep the client here.
    if (!answer.body.value("more").toBool() || next.toLongLong() <= after.toLongLong()) {
      // The last answer carries its own page alone, so its rows are replaced by the collected
      // ones.
      answer.body.insert("rows", rows);
      return answer;
    }
    after = next;
  }
}
