// Every follow-up code the Yes, No and OK tables name has a row in the
// running program, whoever registered it, or is one that has no action:
// the program lists its rows in the log once every owner has registered.
// Codes whose owners are still being built are named with their owner.

#include "shell_test_support.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <map>
#include <set>

namespace {

using TCodes = std::set<int>;

struct TTable {
  const char* name;     // as the log line names it
  TCodes codes;         // every code of the answer's table
  TCodes noRow;         // codes whose answer does nothing beyond the common steps
  TCodes thisShell;     // rows the shell, library and ride answers register now
  std::map<int, const char*> awaited;  // rows whose owners are still to come
};

// Rows other owners are building: the device connections, the ride's end
// and jumps.
std::map<int, const char*> awaited(const std::map<const char*, TCodes>& owners) {
  std::map<int, const char*> codes;
  for (const auto& [owner, list] : owners)
    for (int code : list) codes[code] = owner;
  return codes;
}

// Our own questions beside the tables: a save that would replace a stored
// training asks first (rider 1, rider 2, the trainings page's Save).
constexpr int kReplaceStored1 = 7307;
constexpr int kReplaceStored2 = 7308;
constexpr int kReplaceStoredPage = 7321;

const std::vector<TTable>& tables() {
  static const std::vector<TTable> all{
      {"Yes",
       {1,  2,  94, 3,  4,  5,  6,  7,  8,  9,  10, 12,  13,  15,  16,  21,  22,  23,  24,  25,  26,
        27, 28, 31, 34, 35, 36, 37, 38, 39, 40, 42,  44,  45,  46,  47,  48,  49,  51,  52,  53,
        54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64,  67,  69,  70,  73,  77,  80,  81,  82,  83,
        85, 86, 87, 89, 90, 91, 92, 93, 95, 99, 100, 102, 103, 104, 105, 106, 107, 108, 111, 112,
        113, 114, 115, 116, 117, 118, 119, 121, 122, 123, 124, 125, 126, 127, 128, 133, 134, 135,
        136, 41, 109, 110, 137, kReplaceStored1, kReplaceStored2, kReplaceStoredPage},
       {41, 91, 109, 110, 115, 116, 117, 118, 119, 137},
       {3,  4,  5,  6,  8,  9,  10, 12,  13,  15,  16,  22,  23,  31,  36,  37,  38,  39,  42,  44,
        45, 46, 47, 48, 49, 52, 55, 56, 60,  61,  63,  69,  70,  77,  80,  81,  82,  83,  85,  86,
        87, 89, 90, 95, 99, 102, 103, 104, 105, 106, 107, 108, 111, 112, 125, 126, 127, 128, 133,
        134, 135, 136, kReplaceStored1, kReplaceStored2, kReplaceStoredPage},
       awaited({{"device connections", {1, 2, 94, 7, 26, 51, 62, 67, 113, 121, 122, 123, 124}},
                {"ride end and jumps", {40, 53, 54, 100, 114}}})},
      {"No",
       {1,  2,  94, 26, 51, 67, 24, 25, 40, 42, 53, 54, 58,  59,  92,  93,  102, 103, 9,   10,
        12, 13, 52, 55, 61, 63, 114, 133, 3, 4, 45, 56, 27, 28, 34,  35,  36,  37,  38,  60,
        77, 111, 125, 128, 134, 7, 16, 135, 136, 126, 127, 15, 21, 31, 39, 57, 64, 70, 99, 46, 47,
        48, kReplaceStored1, kReplaceStored2, kReplaceStoredPage},
       {26, 53, 54},
       {3,  4,  9,  10, 12, 13, 15, 16, 31,  36,  37,  38,  39,  42,  45,  46,  47, 48, 52, 55,
        56, 60, 61, 63, 70, 77, 99, 102, 103, 111, 125, 126, 127, 128, 133, 134, 135, 136,
        kReplaceStored1, kReplaceStored2, kReplaceStoredPage},
       awaited({{"device connections", {1, 2, 94, 51, 67, 7}},
                {"ride end and jumps", {40, 114}}})},
      {"No by Yes code", {80, 81, 82, 83, 91}, {}, {80, 81, 82, 83},
       awaited({{"device connections", {91}}})},
      {"OK",
       {1,  26, 51, 94, 25, 42, 53, 58, 100, 103, 110, 55, 61, 87, 104, 105, 107, 108, 133,
        45, 36, 41, 73, 116, 135, 21, 31, 39, 57, 89, 90, 109, 115, 118, 117, 119, 137},
       {117, 119, 137},
       {31, 36, 39, 41, 42, 45, 55, 61, 87, 89, 90, 103, 104, 105, 107, 108, 109, 115, 116, 118, 133,
        135},
       awaited({{"device connections", {1, 26, 51, 94, 110}},
                {"ride end and jumps", {53, 100}}})},
  };
  return all;
}

class AnswerCompletenessTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    QDir().mkpath(home.path() + "/run");
    QFile::setPermissions(home.path() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner);
  }
  void TearDown() override {
    if (program.state() != QProcess::NotRunning) program.kill();
    program.waitForFinished(30000);
  }

  // The program's rows, by the log line's name, once it has listed them.
  std::map<QString, TCodes> programRows() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("XDG_RUNTIME_DIR", home.path() + "/run");
    env.insert("QT_QPA_PLATFORM", "offscreen");
#if defined(__SANITIZE_THREAD__)
    env.insert("TSAN_OPTIONS", "report_bugs=0");
#endif
    program.setProcessEnvironment(env);
    program.start(SPINDORA_PROGRAM, {});
    EXPECT_TRUE(program.waitForStarted(30000));
    std::map<QString, TCodes> rows;
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired() && rows.size() < 4) {
      QThread::msleep(100);
      rows.clear();
      const QDir logs(home.path() + "/Documents/Spindora/logs");
      for (const QString& name : logs.entryList({"*_Spindora.log"}, QDir::Files))
        for (const QString& line : logMessages(logs.filePath(name))) {
          static const QRegularExpression rowLine("^Answer rows (.*): ?([0-9 ]*)$");
          const QRegularExpressionMatch match = rowLine.match(line);
          if (!match.hasMatch()) continue;
          TCodes& codes = rows[match.captured(1)];
          for (const QString& code : match.captured(2).split(' ', Qt::SkipEmptyParts))
            codes.insert(code.toInt());
        }
    }
    program.terminate();
    program.waitForFinished(120000);
    return rows;
  }

  QTemporaryDir home;
  QProcess program;
};

TEST_F(AnswerCompletenessTest, EveryCodeHasARowOrNoAction) {
  const std::map<QString, TCodes> rows = programRows();
  ASSERT_EQ(rows.size(), 4u) << "the program did not list its answer rows";
  for (const TTable& table : tables()) {
    const TCodes& registered = rows.at(table.name);
    QStringList waiting;
    for (int code : table.codes) {
      const bool hasRow = registered.count(code) > 0;
      if (table.thisShell.count(code)) {
        EXPECT_TRUE(hasRow) << table.name << " " << code << " has no row";
        continue;
      }
      if (hasRow || table.noRow.count(code)) continue;
      const auto owner = table.awaited.find(code);
      EXPECT_NE(owner, table.awaited.end()) << table.name << " " << code << " has no row";
      if (owner != table.awaited.end()) waiting << QString::number(code) + " (" + owner->second + ")";
    }
    if (!waiting.isEmpty())
      std::cout << table.name << " rows still to come: " << waiting.join(", ").toStdString() << "\n";
    // A code no table names has no row.
    for (int code : registered)
      EXPECT_TRUE(table.codes.count(code)) << table.name << " " << code << " is no code of the table";
  }
}

}  // namespace
