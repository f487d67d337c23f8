#pragma once
// The controls beside the group-session table: the choice of who sees
// one's values (cbGroupSessionDisplay, with its "get host" action) and the
// result mail of a distance session from the table's top left cell.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class TGridModel;

struct TGroupTableControlPorts {
  std::function<bool()> isHost;  // this installation hosts the session
  std::function<void(const QString& text, int yes, int no)> showQuestion;
  std::function<void(const QString& text)> showInfo;
  std::function<bool()> distanceSession;
  // Rider 1's address when he is active and has one, else rider 2's, else
  // the program's known address.
  std::function<QString()> recipient;
  std::function<QString()> trainingsFolder;  // with its trailing separator
  std::function<QString()> sessionCode;
  std::function<QDateTime()> now;  // local
  // Sends the result mail (its success and failure texts are the sender's).
  std::function<void(const QString& receiver, const QString& subject, const QString& body, const QString& file)>
      sendMail;
};

class TGroupTableControls {
public:
  enum TDisplayItem { displayAll = 0, hostOnly = 1, hideValues = 2, getHost = 3 };

  // The choice's four items are set here.
  TGroupTableControls(QComboBox* cbGroupSessionDisplay, const TGridModel& table, TGroupTableControlPorts ports);

  // The display mode sent in userInfo (0 to 2).
  int displayMode() const { return displayMode_; }
  void translate();

  void cbGroupSessionDisplayChange(int index);
  // The result mail of the fixed cell (0, 0) in distance sessions; the
  // written file, empty when nothing was done.
  QString sgGroupSessionFixedCellClick(int row, int column);
  // Every row from the headers down, cells joined by ";" (one inside a
  // cell becomes ",").
  static QStringList csvLines(const TGridModel& table);

private:
  QComboBox* combo;
  const TGridModel& table;
  TGroupTableControlPorts ports;
  int displayMode_ = displayAll;
  bool resetting_ = false;
};
