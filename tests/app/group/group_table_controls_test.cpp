// The controls beside the group-session table: the display choice with its
// "get host" action and the result mail of a distance session.

#include "app/group/group_table_controls.h"
#include "log_capture.h"
#include "qt_print.h"
#include "ui/grid_model.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The fixture builds the controls over a real combo box and a two-row grid, with ports that record
// questions, infos and mails in string lists. The clock, session code and folder are fixed by the
// ports, so file name and mail subject can be compared literally.
class GroupTableControlsTest : public ::testing::Test {
protected:
  GroupTableControlsTest() {
    table.reset(2, 3);
    for (int c = 0; c < 3; ++c) table.setHeader(c, QStringList{"", "Watt", "Dist"}[c]);
    table.setCell(0, 0, "Anna");
    table.setCell(0, 1, "210");
    // The semicolon in this cell is also the separator of the CSV, so the export has to replace
    // it.
    table.setCell(0, 2, "a;b");
    table.setCell(1, 0, "Ben");
    table.setCell(1, 1, "190");
    table.setCell(1, 2, "1.2");
    TGroupTableControlPorts ports;
    ports.isHost = [this] { return host; };
    ports.showQuestion = [this](const QString& text, int yes, int no) {
      // Both button values go before the text, so a single string comparison checks the buttons
      // and the wording.
      questions << QString("%1/%2 ").arg(yes).arg(no) + text;
    };
    ports.showInfo = [this](const QString& text) { infos << text; };
    ports.distanceSession = [this] { return distance; };
    ports.recipient = [this] { return recipient; };
    ports.trainingsFolder = [this] { return dir.path() + "/"; };
    ports.sessionCode = [] { return QString("qab12"); };
    ports.now = [] { return QDateTime(QDate(2024, 3, 11), QTime(19, 5)); };
    ports.sendMail = [this](const QString& to, const QString& subject, const QString&, const QString& file) {
      mails << to + "|" + subject + "|" + file;
    };
    controls = std::make_unique<TGroupTableControls>(&combo, table, ports);
  }

  LogCapture log;
  QTemporaryDir dir;
  TGridModel table;
  QComboBox combo;
  std::unique_ptr<TGroupTableControls> controls;
  // The ports read these members when they are called, so a test can change them after the
  // controls are built.
  bool host = false, distance = true;
  QString recipient = "anna@spindora.test";
  QStringList questions, infos, mails;
};

TEST_F(GroupTableControlsTest, GetHostIsAnActionNotAChoice) {
  combo.setCurrentIndex(TGroupTableControls::hideValues);
  // Choosing this entry asks the question and puts the combo box back on the choice before it,
  // here "hide values".
  combo.setCurrentIndex(TGroupTableControls::getHost);
  EXPECT_EQ(combo.currentText(), "hide values");
  EXPECT_EQ(controls->displayMode(), TGroupTableControls::hideValues);
  ASSERT_EQ(questions.size(), 1);
  EXPECT_TRUE(questions[0].startsWith("112/0 Do you want to take over the host role"));

  // On the host's own installation only the choice is reset.
  host = true;
  combo.setCurrentIndex(TGroupTableControls::getHost);
  EXPECT_EQ(combo.currentText(), "hide values");
  // Still the one question from the first half: a second one would make the size 2.
  EXPECT_EQ(questions.size(), 1);
}

TEST_F(GroupTableControlsTest, ResultMailCarriesTheTableAsCsv) {
  const QString file = controls->sgGroupSessionFixedCellClick(0, 0);
  EXPECT_EQ(file, dir.path() + "/RACE_2024-03-11_19-05.csv");
  QFile csv(file);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  // Cells are joined by semicolons and each row, the last included, ends in CR LF. The empty first
  // header leaves the leading semicolon, and "a;b" has become "a,b".
  EXPECT_EQ(QString::fromUtf8(csv.readAll()), ";Watt;Dist\r\nAnna;210;a,b\r\nBen;190;1.2\r\n");
  EXPECT_EQ(mails, QStringList{"anna@spindora.test|Spindora: qab12 2024-03-11 19:05|" + file});
}

TEST_F(GroupTableControlsTest, NoMailWhereNoneBelongs) {
  struct TCase {
    const char* what;
    bool distance;
    int row, column;
    QString recipient;
    QStringList infos;
  };
  const std::vector<TCase> cases{
      {"outside distance sessions", false, 0, 0, "anna@spindora.test", {}},
      {"another fixed cell", true, 0, 1, "anna@spindora.test", {}},
      {"no valid recipient", true, 0, 0, "Anna", {"Anna is not a valid eMail-address"}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // One fixture serves the three cases, so the infos of the case before must go. The mails are
    // not cleared, as none may appear in the whole loop.
    infos.clear();
    distance = c.distance;
    recipient = c.recipient;
    EXPECT_TRUE(controls->sgGroupSessionFixedCellClick(c.row, c.column).isEmpty());
    EXPECT_EQ(infos, c.infos);
    EXPECT_TRUE(mails.isEmpty());
    // The temporary folder is also the trainings folder, so this shows that a refused click leaves
    // no CSV behind.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
  }
}

}  // namespace
