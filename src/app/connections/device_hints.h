#pragma once
// Hints that follow a list of devices in a question or an information: each
// hint once, in the order noted, empty ones left out. The listing of the
// devices to connect before a ride notes the Shimano shifter's hint; the
// report of the devices that did not finish their set-up notes each
// device's wrong-device hint (TSlotConnector::getWrongDeviceHint).

#include <QString>
#include <QStringList>

class TDeviceHints {
public:
  void add(const QString& hint);
  bool isEmpty() const { return hints_.isEmpty(); }
  const QStringList& lines() const { return hints_; }
  // A device listing's entries: one empty entry, then "Hint: " + each hint.
  void appendEntries(QStringList& list) const;
  // A text followed by two line feeds and one hint a line (the text alone
  // without hints).
  QString appendedTo(const QString& text) const;

  // The hint of a listed cadence-slot entry: a Shimano shifter must be
  // shifted once before it reports; other entries have none.
  static QString shimanoHint(const QString& entry);

private:
  QStringList hints_;
};
