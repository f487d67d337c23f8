// The trainings page's file buttons and the laps grid's CSV export: the
// CSV is read back by Python's csv module, the export's copies are looked
// up on disk, and the export mail goes through the recording transport.

#include "app/history/training_csv.h"
#include "app/history/training_files.h"
#include "app/history/training_store.h"
#include "app/library/save_open_panel.h"
#include "foundation/email_utils.h"
#include "foundation/main_thread.h"
#include "history_test_support.h"
#include "log_capture.h"
#include "model/training/training_upload_list.h"
#include "run_program.h"
#include "store_window_fake.h"

#include <optional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using TCsvRows = std::vector<QStringList>;

// The file as a spreadsheet's CSV reader sees it.
TCsvRows readCsvWithPython(const QString& file) {
  // The path goes in as an argument, so it needs no quoting inside the script. The utf-8-sig codec
  // drops the byte order mark, which would otherwise cling to the first cell, and newline=''
  // leaves the line ends to the csv module.
  const TRun result = run("python3",
                          {"-c",
                           "import csv, json, sys\n"
                           "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                           "    print(json.dumps(list(csv.reader(f))))\n",
                           file},
                          false);
  TCsvRows rows;
  if (result.exitCode != 0) {
    ADD_FAILURE() << result.out.toStdString();
    return rows;
  }
  // csv.reader yields only strings, so toString loses no cell, and an empty line arrives as an
  // empty list. json.dumps escapes non-ASCII characters, which keeps the result independent of the
  // console's encoding.
  for (const QJsonValue& row : QJsonDocument::fromJson(result.out.toUtf8()).array()) {
    QStringList cells;
    for (const QJsonValue& cell : row.toArray()) cells << cell.toString();
    rows.push_back(cells);
  }
  return rows;
}


// Laps of 60 s at the given powers (0: the lap has no power), each with heart rate.
std::shared_ptr<TTraining> lapsRide(const QString& riderID, const std::vector<int>& powers) {
  std::shared_ptr<TTraining> training = startedTraining(190, 250);
  training->riderID = riderID;
  // The started training already has a lap, which must go so that the lap numbers follow the
  // powers. currentLap is pointed at a new lap only inside the loop, so powers needs at least one
  // value.
  training->lapList.clear();
  int second = 0;
  for (int watt : powers) {
    training->lapList.push_back(std::make_unique<TLap>(0, second * 1000));
    training->currentLap = training->lapList.back().get();
    TLap& lap = *training->currentLap;
    // s counts within the lap while second runs on over the whole training, so the samples join
    // without a gap: the second lap's first sample spans 60000 to 60999 ms.
    for (int s = 0; s < 60; ++s, ++second) {
      addSample(lap, second * 1000, second * 1000 + 999, watt > 0 ? watt : -1, 140, 90);
      // The comma operators put all four additions under the if. A lap without power adds neither
      // to the sum nor to the count, so {231, 231, 0} averages 27720 / 120 = 231 W, not 154.
      if (watt > 0) lap.watt += watt, lap.wattCount += 1, training->watt += watt, training->wattCount += 1;
      lap.bpm += 140, lap.bpmCount += 1, training->bpm += 140, training->bpmCount += 1;
      lap.rpm += 90, lap.rpmCount += 1, training->rpm += 90, training->rpmCount += 1;
    }
    lap.durationNetto = lap.durationBrutto = 60000;
  }
  training->durationNetto = training->durationBrutto = second * 1000;
  return training;
}

// Declaration order matters: the store is built from window and uploads, and files from the store,
// the selection and the panel, so destruction in reverse order takes the users down first. The
// hooks capture this and read riders and byMail when called, so a test may change them after
// SetUp.
struct TrainingFilesTest : testing::Test {
  QTemporaryDir dir;
  TRecordingStoreWindow window;
  TTrainingUploadList uploads;
  TTrainingStore store{window, uploads};
  std::unique_ptr<TRider> anna = riderWith("Road", 190, 250, 725);
  std::unique_ptr<TRider> ben = riderWith("Road", 180, 200, 720);
  std::array<TSelectionRider, 2> riders;
  std::unique_ptr<TTrainingSelection> selection;
  TSaveOpenPanel panel;
  std::unique_ptr<TTrainingFiles> files;
  struct TQuestion {
    QString text;
    int yes, no;
  };
  std::vector<TQuestion> questions;
  QStringList errors;
  bool byMail = false;
  LogCapture log;

  void SetUp() override {
    anna->riderID = "{anna}";
    anna->name = "Anna";
    anna->email = "anna@spindora.test";
    ben->riderID = "{ben}";
    ben->name = "Ben";
    // An unknown id gives null, which is how the tests play a rider who has left the list.
    store.findRider = [this](const QString& id) -> TRider* {
      return id == "{anna}" ? anna.get() : id == "{ben}" ? ben.get() : nullptr;
    };
    // Only the path is set here; storedTraining or the test creates the folder, because the Open
    // test needs it to be absent at first.
    store.folders.trainings = dir.filePath("Trainings");
    TSelectionHooks selectionHooks;
    selectionHooks.rider = [this](int index) { return riders[size_t(index)]; };
    selection = std::make_unique<TTrainingSelection>(store, selectionHooks);
    TTrainingFilesHooks hooks;
    hooks.rider = [this](int index) { return riders[size_t(index)]; };
    hooks.showQuestion = [this](const QString& text, int yes, int no) {
      questions.push_back({text, yes, no});
    };
    hooks.showError = [this](const QString& text) { errors << text; };
    hooks.downloadsFolder = [this] { return downloads(); };
    hooks.exportByMail = [this] { return byMail; };
    hooks.replyTo = [] { return QStringLiteral("info@spindora.test"); };
    hooks.today = [] { return QDate(2025, 5, 1); };
    files = std::make_unique<TTrainingFiles>(store, *selection, panel, hooks);
    QDir().mkpath(downloads());
  }
  QString downloads() const { return dir.filePath("Downloads"); }
  // A stored training of Anna with its TCX file (and the FIT files when asked).
  std::shared_ptr<TTraining> storedTraining(bool withFit) {
    QDir().mkpath(store.folders.trainings);
    const QString sptt = store.folders.trainings + "/Tempo.sptt";
    std::shared_ptr<TTraining> training = lapsRide("{anna}", {200});
    training->filename = sptt;
    training->isStored = true;
    for (const QString& ending : withFit ? QStringList{".sptt", ".tcx", ".fit", "_garmin.fit"}
                                         : QStringList{".sptt", ".tcx"}) {
      QFile file(store.folders.trainings + "/Tempo" + ending);
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(("<content of " + ending + ">\n").toUtf8());
    }
    store.loadedTraining = training;
    return training;
  }
  // The CSV export with the proposed name accepted; the rows as Python reads them.
  TCsvRows exportCsv() {
    files->exportTrainingCSV();
    EXPECT_TRUE(panel.visible);
    EXPECT_EQ(panel.saveOpenDialogMode, TSaveOpenMode::SAVEFILE);
    EXPECT_EQ(panel.folderLabel, downloads() + "/");
    // The proposal is noted before OK is clicked, while the file is looked up by the panel's name
    // after the click, so a name changed on accepting would still be found.
    proposed = panel.filename;
    panel.btSaveOpenOKClick();
    const QString file = dir.filePath("Downloads/" + panel.filename);
    EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    // Python's reader drops the byte order mark, so the mark is checked on the raw bytes. Without
    // the Text flag readLine also keeps the \r, which shows that the line ends in CR LF.
    QFile raw(file);
    EXPECT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(raw.readLine(), "\xEF\xBB\xBFsep=,\r\n") << "the separator line comes first";
    return readCsvWithPython(file);
  }
  QString proposed;
};

TEST_F(TrainingFilesTest, OneTrainingsCsvHoldsItsHeaderBlockAndLapsWithFormulas) {
  // 231 W for two minutes; the net time makes the TSS 88 at an FTP of 250.
  std::shared_ptr<TTraining> training = lapsRide("{anna}", {231, 231, 0});
  // 3711 s is 1.0308 h and 231 / 250 is 0.924, so the TSS is 1.0308 * 0.924 * 0.924 * 100 = 88.0.
  // The gross time is 9 s longer, which is what puts the mark on the total.
  training->durationNetto = 3711000;
  training->durationBrutto = 3720000;
  training->exercise = "Tempo \"hard\"";
  training->filename = dir.filePath("Trainings/Tempo.sptt");
  training->isStored = true;
  anna->name = "=cmd";
  store.loadedTraining = training;
  const TCsvRows rows = exportCsv();
  EXPECT_EQ(proposed, "Tempo.csv");
  // One separator line, thirteen rows of header block with the total as the last, and one row per
  // lap. As the separator line is rows[0], rows[n] is sheet row n, and lap k stands in row 13 + k.
  ASSERT_EQ(rows.size(), 1u + 13u + 3u);
  EXPECT_EQ(rows[0], (QStringList{"sep=", ""}));
  EXPECT_EQ(rows[1], (QStringList{"Rider", "'=cmd", "Weight", "72.5", "FTP", "250", "MaxBPM", "190"}));
  EXPECT_EQ(rows[2][1], "Tempo \"hard\"");
  EXPECT_TRUE(rows[3].isEmpty());
  EXPECT_EQ(rows[4], (QStringList{"km", "0.0", "kcal", QString::number(training->getKCAL()), "", ""}));
  EXPECT_EQ(rows[5], (QStringList{"NP", "231", "IF", "=B5/F1", "TSS", "88", "", ""}));
  EXPECT_EQ(rows[6], (QStringList{"Max W", "", "231", "", "", "", "", "=C6/D1"}));
  EXPECT_EQ(rows[12], (QStringList{"Lap", "Duration", "Watt", "%FTP", "RPM", "BPM", "%maxBPM", "W/kg"}));
  // The total row counts pauses: its label carries the mark.
  EXPECT_EQ(rows[13], (QStringList{"SUM*", "1:01:51", "231", "=(C13/F1)*100", "90", "140",
                                   "=(F13/H1)*100", "=C13/D1"}));
  EXPECT_EQ(rows[14], (QStringList{"=\"1\"", "01:00", "231", "=(C14/F1)*100", "90", "140",
                                   "=(F14/H1)*100", "=C14/D1"}));
  // A lap without power keeps its eight cells with both power cells empty.
  EXPECT_EQ(rows[16], (QStringList{"=\"3\"", "01:00", "", "", "90", "140", "=(F16/H1)*100", "=C16/D1"}));
}

TEST_F(TrainingFilesTest, TwoRidersStandSideBySideWithTheComparisonToTheLastRow) {
  std::shared_ptr<TTraining> first = lapsRide("{anna}", {200, 210, 220, 230, 240});
  std::shared_ptr<TTraining> second = lapsRide("{ben}", {150, 150, 150, 150, 150, 150, 150});
  // One raised sample moves only the best single value: the lap's sum was built before, so its
  // average stays 150 W. Four digits are needed to show that no thousands separator gets in.
  second->lapList[2]->trainingValueList->at(5)->watt = 1234;
  first->exerciseFilename = "C:\\Workouts\\Tempo.sptx";
  riders[0] = {first.get(), true, anna.get(), true};
  riders[1] = {second.get(), true, ben.get(), true};
  selection->checked = TTrainingSelection::rider1;
  const TCsvRows rows = exportCsv();
  EXPECT_EQ(proposed, "Tempo_2025-05-01.csv");
  ASSERT_EQ(rows.size(), 1u + 13u + 7u);
  for (size_t row = 1; row < rows.size(); ++row) {
    const QStringList& cells = rows[row];
    if (row == 3 || row == 11) continue;
    EXPECT_GE(cells.size(), 17) << row;
    const bool compared = (row >= 6 && row <= 10) || row >= 13;
    // arg replaces both %1 marks at once. In row 14 the formula gives 100 - 200 / 150 * 100 =
    // -33.3, negative as rider 1 is stronger. value() returns an empty string past the end, so
    // short rows compare without an index error.
    EXPECT_EQ(cells.value(18), compared ? QString("=100-((C%1/L%1)*100)").arg(row)
                                        : row == 5 ? "Rider 1 vs Rider 2 Watt-%" : "")
        << row;
    EXPECT_EQ(cells.value(8), "") << "column I stays empty, row " << row;
  }
  EXPECT_EQ(rows[1].value(12), "72") << "Ben's 720 in tenths";
  EXPECT_EQ(rows[6].value(11), "1234") << "no grouping of thousands";
  // Rider 2's formulas are moved nine columns to the right, C to L and D to M, while the row
  // numbers stay the same.
  EXPECT_EQ(rows[6].value(16), "=L6/M1");
  EXPECT_EQ(rows[19].value(9), "=\"6\"");
  EXPECT_EQ(rows[20].value(16), "=L20/M1");
  for (int row : {19, 20})
    EXPECT_EQ(rows[size_t(row)].mid(0, 8), QStringList(8, "")) << "filler of the shorter block";
  EXPECT_EQ(rows[4].mid(9, 2), (QStringList{"km", "0.0"})) << "the second block keeps its columns";
}

// The export opened in LibreOffice Calc (told to start at the second line,
// as it does not read "sep=" itself) and saved as a spreadsheet: its
// formulas give the shares the laps grid shows.
TEST_F(TrainingFilesTest, ASpreadsheetEvaluatesTheFormulas) {
  std::shared_ptr<TTraining> first = lapsRide("{anna}", {231, 250});
  std::shared_ptr<TTraining> second = lapsRide("{ben}", {200, 200});
  first->exerciseFilename = "/w/Tempo.sptx";
  riders[0] = {first.get(), true, anna.get(), true};
  riders[1] = {second.get(), true, ben.get(), true};
  selection->checked = TTrainingSelection::rider1;
  exportCsv();
  const QString csv = dir.filePath("Downloads/" + panel.filename);
  // A user profile of its own in the temporary folder keeps the run apart from a LibreOffice that
  // is already open, which would hold the default profile's lock.
  const QStringList profile{"-env:UserInstallation=file://" + dir.filePath("office")};
  // Starting below the separator line matters for the results: the formulas address rows as if
  // that line were not there, so F1 would otherwise miss the FTP.
  const TRun toOds = run("soffice", profile + QStringList{"--headless", "--norestore",
                                                          "--infilter=CSV:44,34,76,2",
                                                          "--convert-to", "ods", "--outdir",
                                                          dir.filePath("ods"), csv});
  ASSERT_EQ(toOds.exitCode, 0) << toOds.out.toStdString();
  const QString ods = dir.filePath("ods/" + QFileInfo(csv).completeBaseName() + ".ods");
  ASSERT_TRUE(QFile::exists(ods)) << toOds.out.toStdString();
  const TRun toCsv =
      run("soffice", profile + QStringList{"--headless", "--norestore", "--convert-to",
                                           "csv:Text - txt - csv (StarCalc):44,34,76,1",
                                           "--outdir", dir.filePath("values"), ods});
  ASSERT_EQ(toCsv.exitCode, 0) << toCsv.out.toStdString();
  const TCsvRows values =
      readCsvWithPython(dir.filePath("values/" + QFileInfo(csv).completeBaseName() + ".csv"));
  // No "sep=" line here: row n is values[n - 1].
  ASSERT_GE(values.size(), 15u);
  // Rows count from 1 as in the sheet but columns from 0, so number(14, 3) is cell D14. Text that
  // is no number becomes 0 and fails the comparisons.
  const auto number = [&values](int row, int column) {
    return values[size_t(row - 1)].value(column).toDouble();
  };
  EXPECT_NEAR(number(6, 7), 250.0 / 72.5, 1e-6) << "Max W per kg";
  EXPECT_NEAR(number(14, 3), 231.0 / 250.0 * 100, 1e-6) << "lap 1 in % of FTP";
  EXPECT_NEAR(number(14, 6), 140.0 / 190.0 * 100, 1e-6) << "lap 1 in % of max heart rate";
  EXPECT_NEAR(number(14, 18), 100 - 231.0 / 200.0 * 100, 1e-6) << "rider 1 against rider 2";
  EXPECT_NEAR(number(14, 16), 200.0 / 72.0, 1e-6) << "rider 2's lap per kg";
}

// Without the rider (no longer in the list) his id stands for the name, the
// weight is 0, the per-kg cells of the best powers stay empty, and every
// row keeps its eight cells.
TEST(TrainingCsvBlock, ARiderWithoutWeightKeepsTheColumns) {
  std::shared_ptr<TTraining> training = lapsRide("{gone}", {180, 0});
  const QStringList lines =
      TTrainingCsv::trainingCSVLines(*training, nullptr, nullptr, TCsvBlock::first());
  ASSERT_EQ(lines.size(), 15);
  EXPECT_TRUE(lines[0].startsWith("Rider,\"{gone}\",Weight,0,")) << lines[0].toStdString();
  // lines has no separator line, so sheet row n is lines[n - 1]; rows 6 to 10 are the best powers.
  // Seven commas mean eight cells, as none of these cells holds a comma itself.
  for (int row = 6; row <= 10; ++row) {
    EXPECT_EQ(lines[row - 1].count(','), 7) << row;
    EXPECT_TRUE(lines[row - 1].endsWith(',')) << row;
  }
  EXPECT_EQ(lines[5], "Max W,,180,,,,,");
  EXPECT_TRUE(lines[14].endsWith(",=C15/D1")) << lines[14].toStdString();
  EXPECT_EQ(lines[14].count(','), 7);
}

TEST(TrainingCsvNames, TheProposedNameFollowsTheTrainingOrItsWorkout) {
  const QDate day(2025, 5, 1);
  struct TCase {
    QString file;
    bool stored;
    QString workout;
    // Counted from 0, while the proposed name counts from 1, so 1 gives Rider2.
    int rider;
    QString name;
  };
  // A stored training keeps its file's name, with the ending matched in either case. An unstored
  // one prefers its workout plus the day, even over a file such as draft.sptt, and falls back on
  // the file and then on the rider's number.
  const std::vector<TCase> cases{
      {"/t/Anna_Ride.SPTT", true, "", 0, "Anna_Ride.csv"},
      {"/t/Loaded.sptt", false, "", -1, "Loaded.csv"},
      {"", false, "C:\\Workouts\\Tempo.sptx", 0, "Tempo_2025-05-01.csv"},
      {"/t/draft.sptt", false, "/w/Sweet Spot.sptx", 1, "Sweet Spot_2025-05-01.csv"},
      {"", false, "", 1, "TrainingRider2_2025-05-01"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TTrainingCsv::proposedName(c.file, c.stored, c.workout, c.rider, day), c.name);
  EXPECT_EQ(TTrainingCsv::textCell("+1"), "\"'+1\"");
  EXPECT_EQ(TTrainingCsv::textCell("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(TTrainingCsv::textCell("Anna"), "\"Anna\"");
}

TEST_F(TrainingFilesTest, ACsvThatCannotBeWrittenIsShownAndNothingElseChanges) {
  storedTraining(false);
  files->exportTrainingCSV();
  files->writeCsv(dir.filePath("missing/folder/"), "Tempo.csv");
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith("Can´t writ file: ")) << errors[0].toStdString();
  EXPECT_TRUE(QFile::exists(store.folders.trainings + "/Tempo.sptt"));
}

TEST_F(TrainingFilesTest, OpenAsksForAMissingTrainingsFolderElseShowsThePanel) {
  files->btTrainingsOpenClick(false);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text, "MyTrainings-Directory " + store.folders.trainings +
                                   " does not exists, should I´ve create it?");
  EXPECT_EQ(questions[0].yes, kCreateTrainingsFolder);
  EXPECT_EQ(questions[0].no, kCreateTrainingsFolder);
  EXPECT_FALSE(panel.visible);

  QDir().mkpath(store.folders.trainings);
  files->btTrainingsOpenClick(false);
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_TRUE(panel.visible);
  EXPECT_EQ(panel.saveOpenDialogMode, TSaveOpenMode::OPENFILE);
  EXPECT_EQ(panel.saveOpenFollowUpOK, kOpenTraining);
  EXPECT_EQ(panel.saveOpenFileFilter, "*.sptt");
  panel.btSaveOpenCancelClick();

  // With Ctrl a TCX file is chosen for its statistics only.
  files->btTrainingsOpenClick(true);
  EXPECT_EQ(panel.saveOpenDialogMode, TSaveOpenMode::SELECTFILE);
  EXPECT_EQ(panel.saveOpenFileFilter, "*.tcx");
  EXPECT_EQ(panel.saveOpenFollowUpOK, kReadTcxStatistics);
}

TEST_F(TrainingFilesTest, DeleteAsksOnlyForAStoredLoadedTraining) {
  files->btTrainingsDeleteClick();
  store.loadedTraining = lapsRide("{anna}", {100});  // a preview without file
  files->btTrainingsDeleteClick();
  EXPECT_TRUE(questions.empty());
  storedTraining(false);
  files->btTrainingsDeleteClick();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text,
            "Should I delete the training " + store.folders.trainings + "/Tempo.sptt ?");
  EXPECT_EQ(questions[0].yes, kDeleteTrainingYes);
  EXPECT_EQ(questions[0].no, 0);
}

TEST_F(TrainingFilesTest, ExportCopiesTheTcxAndTheFitFilesThatExist) {
  for (bool withFit : {false, true}) {
    QDir(downloads()).removeRecursively();
    QDir().mkpath(downloads());
    storedTraining(withFit);
    files->btTrainingsToDownloadClick();
    ASSERT_TRUE(panel.visible);
    EXPECT_EQ(panel.filename, "Tempo.fit");
    EXPECT_EQ(panel.saveOpenFileFilter, "*.fit");
    EXPECT_EQ(panel.title, "Store the tcx-File");
    // The chosen name applies to the .fit copy alone; the TCX and Garmin files keep the training's
    // name.
    panel.setFilename("Anna_Tempo.fit");
    panel.btSaveOpenOKClick();
    QStringList expected{"Tempo.tcx"};
    if (withFit) expected = QStringList{"Anna_Tempo.fit", "Tempo.tcx", "Tempo_garmin.fit"};
    EXPECT_EQ(QDir(downloads()).entryList(QDir::Files, QDir::Name), expected) << withFit;
    EXPECT_TRUE(errors.isEmpty());
  }
  // A copy that fails names its file; the training's own files stay.
  storedTraining(true);
  files->btTrainingsToDownloadClick();
  // The target folder does not exist, so no copy can succeed, yet there is a single error and it
  // names the TCX file.
  files->exportFilesTo(dir.filePath("nowhere/"), "Tempo.fit");
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].contains("Tempo.tcx")) << errors[0].toStdString();
  EXPECT_EQ(QDir(store.folders.trainings).entryList(QDir::Files).size(), 4);
}

TEST_F(TrainingFilesTest, ExportByMailAttachesTheFilesOrNamesTheRiderWithoutAddress) {
  // The mail settings and the transport are static, so they outlive a test; resetting at both ends
  // keeps them out of other tests.
  TEMailUtils::reset();
  TMailSettings settings;
  settings.host = "mail.spindora.test";
  settings.logSender = {"logs@spindora.test", "", ""};
  TEMailUtils::setSettings(settings);
  auto transport = std::make_shared<TRecordingMailTransport>();
  TEMailUtils::setTransport(transport);
  byMail = true;
  storedTraining(true);
  store.loadedTraining->exercise = "Tempo";
  files->btTrainingsToDownloadClick();
  // Sending may go on after the click returns, so the transport's record is read only once nothing
  // is busy; after 30 s without that the test stops.
  ASSERT_TRUE(TMainThread::waitFor([] { return !TEMailUtils::busy(); }, std::chrono::seconds(30)));
  EXPECT_FALSE(panel.visible);
  ASSERT_EQ(transport->calls().size(), 1u);
  const TMailMessage mail = transport->calls()[0].message;
  EXPECT_EQ(mail.to, "anna@spindora.test");
  EXPECT_EQ(mail.subject, "FIT/TCX-File Tempo (Anna)");
  EXPECT_EQ(mail.replyTo, "info@spindora.test");
  const QString folder = store.folders.trainings + "/Tempo";
  EXPECT_EQ(mail.attachments,
            (QStringList{folder + ".tcx", folder + ".fit", folder + "_garmin.fit"}));

  anna->email.clear();
  files->btTrainingsToDownloadClick();
  EXPECT_EQ(errors, QStringList{"You have to input an email address for the following user first: Anna"});
  // findRider gives null for this id, so the message has to show the id in place of a name. The
  // count of calls stays at one: neither refusal sent a mail.
  store.loadedTraining->riderID = "{gone}";
  files->btTrainingsToDownloadClick();
  EXPECT_EQ(errors.value(1), "I can´t find the following user: {gone}");
  EXPECT_EQ(transport->calls().size(), 1u);
  TEMailUtils::reset();
}

}  // namespace

// Open hides the ride panel with the page's check: the save panel notes the
// panel's state first (as the window does to bring it back on Cancel), so a
// panel that showed before Open shows again after Cancel.
TEST_F(TrainingFilesTest, CancelledOpenShowsTheRidePanelAsItStoodBeforeOpen) {
  QDir().mkpath(store.folders.trainings);
  bool ridePanelShown = true;
  // Empty means nothing is noted, which a plain bool could not tell from a panel noted as hidden.
  std::optional<bool> noted;
  TSaveOpenHooks saveOpenHooks;
  saveOpenHooks.opening = [&](int) {
    // Only the first opening notes the state, before the panel is hidden; a later one would note
    // the hidden state and lose the real one.
    if (!noted) noted = ridePanelShown;
    ridePanelShown = false;
  };
  saveOpenHooks.panelShown = [&](bool open) {
    if (open || !noted) return;
    ridePanelShown = *noted;
    noted.reset();
  };
  TSaveOpenPanel savePanel(saveOpenHooks);
  TTrainingFilesHooks hooks;
  // This hook hides the panel too. Were it called before opening, false would be noted and Cancel
  // would leave the panel hidden, which the last check catches.
  hooks.tabClickCheck = [&] { ridePanelShown = false; };
  TTrainingFiles openFiles(store, *selection, savePanel, hooks);

  openFiles.btTrainingsOpenClick(false);
  ASSERT_TRUE(savePanel.visible);
  EXPECT_FALSE(ridePanelShown);
  savePanel.btSaveOpenCancelClick();
  EXPECT_TRUE(ridePanelShown) << "Cancel left the ride panel hidden";
}
