/*
 * Handles the choice of the display mode and the mailing of a race result. The choice either
 * becomes the lasting mode or, for "get host", a question whose answer is dealt with elsewhere. A
 * click on the table's top left cell checks the session and the recipient, writes the table to a
 * CSV file and hands that file to the mail port. Changes this class makes to the combo box itself
 * are hidden from its own handler by resetting_.
 */
#include "app/group/group_table_controls.h"

#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "ui/grid_model.h"

#include <QComboBox>
#include <QFile>
#include <QSaveFile>

TGroupTableControls::TGroupTableControls(QComboBox* cbGroupSessionDisplay, const TGridModel& table,
                                         TGroupTableControlPorts ports)
    : combo(cbGroupSessionDisplay), table(table), ports(std::move(ports)) {
  translate();
  // The handler uses this object, so it must live as long as the combo box can still signal.
  QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this](int index) {
    cbGroupSessionDisplayChange(index);
  });
}

void TGroupTableControls::translate() {
  // Clearing and refilling the box signals index changes. Without the flag, the first item added
  // would set displayMode_ to 0 before the old mode is selected again.
  resetting_ = true;
  combo->clear();
  combo->addItems({"Display values for all", "for host only", "hide values", "get host"});
  combo->setCurrentIndex(displayMode_);
  resetting_ = false;
}

void TGroupTableControls::cbGroupSessionDisplayChange(int index) {
  if (resetting_ || index < 0) return;
  // The index is stored as the mode, so the items must keep the order of TDisplayItem.
  if (index != getHost) {
    displayMode_ = index;
    return;
  }
  // "get host" is an action: the choice shows the lasting mode again.
  resetting_ = true;
  // Setting the index calls this handler again, which the flag turns into a no-op.
  combo->setCurrentIndex(displayMode_);
  resetting_ = false;
  if (ports.isHost && ports.isHost()) return;
  // Nothing is taken over here: the question only carries 112 as its yes and 0 as its no.
  if (ports.showQuestion)
    ports.showQuestion(translation::get(3134, "Do you want to take over the host role and thus the workout control "
                                              "from the previous host?"),
                       112, 0);
}

QStringList TGroupTableControls::csvLines(const TGridModel& table) {
  const auto csvCell = [](QString text) { return text.replace(';', ','); };
  QStringList lines;
  QStringList header;
  for (int c = 0; c < table.columnCount(); ++c) header << csvCell(table.header(c));
  lines << header.join(';');
  for (int r = 0; r < table.rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < table.columnCount(); ++c) cells << csvCell(table.cell(r, c));
    lines << cells.join(';');
  }
  return lines;
}

// A distanceSession port that is not set counts as no distance session.
QString TGroupTableControls::sgGroupSessionFixedCellClick(int row, int column) {
  if (row != 0 || column != 0 || !ports.distanceSession || !ports.distanceSession()) return {};
  const QString recipient = ports.recipient ? ports.recipient().trimmed() : QString();
  // The time is taken once, so the file name and the mail's subject agree.
  const QDateTime now = ports.now ? ports.now() : QDateTime::currentDateTime();
  const QString time = now.toString("yyyy-MM-dd hh:mm");
  if (!TStringUtils::isValidEmailAddress(recipient)) {
    if (ports.showInfo) ports.showInfo(recipient + " " + translation::get(3037, "is not a valid eMail-address"));
    return {};
  }
  // Colons are not allowed in Windows file names, so 18:05 becomes 18-05. A second click within
  // the same minute writes to the same file name.
  const QString file = (ports.trainingsFolder ? ports.trainingsFolder() : QString()) + "RACE_" +
                       QString(time).replace(' ', '_').replace(':', '-') + ".csv";
  // QSaveFile puts the file in place only on commit, so a failed write leaves an earlier file as
  // it was. The mail must wait for the commit to have a complete attachment.
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write(csvLines(table).join("\r\n").toUtf8() + "\r\n") < 0 ||
      !out.commit()) {
    mlog::error("Can´t write the group result " + file + ": " + out.errorString());
    if (ports.showInfo) ports.showInfo(translation::get(2391, "mail can´t be sent to:") + " " + recipient);
    return {};
  }
  if (ports.sendMail)
    ports.sendMail(recipient, "Spindora: " + (ports.sessionCode ? ports.sessionCode() : QString()) + " " + time,
                   translation::get(3156, "Attached you will find the result of a Group-Race in csv-Format."), file);
  // The path tells that the file was written, not that the mail went out.
  return file;
}
