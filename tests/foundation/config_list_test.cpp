/*
 * Pins down how TConfigList saves, reads, repairs and converts settings, from the exact bytes on
 * disk to the typed values in memory. The ConfigFileTest cases save or hand-write a settings file
 * in a temporary folder, read it back, and then look at the list and at the neighbouring ".bak"
 * and ".crash" files. A save keeps the readable file it replaces as ".bak", and a read that fails
 * falls back to that backup, so the number and order of saves and reads decide which content each
 * name holds. The ConfigListTest cases touch no files and fill their lists through the store
 * methods, push_back or readFromString.
 */
#include "foundation/config_list.h"

#include "foundation/convert_error.h"
#include "foundation/file_utils.h"
#include "foundation/xml_utils.h"
#include "test_files.h"
#include "test_paths.h"

#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Built once from the C locale, so the separators in the expected text do not depend on the
// machine's language; the section test relies on "." as decimal separator.
const TFormatSettings& fileFormat() {
  static const TFormatSettings settings = TAppFormats::makeMyFormatSettings(QLocale::c());
  return settings;
}

// Stands in for the device and rider lists, which append their own sections.
class SectionWriter : public TConfigSectionWriter {
public:
  explicit SectionWriter(QString tag) : tag_(std::move(tag)) {}
  // Each list element is one line without its line end, which saveAs adds as CRLF. The separator
  // is written out to show that the settings given to saveAs reach the section writers. The tag
  // goes in unescaped, so it must be a plain XML name.
  void save(QStringList& myFile, const TFormatSettings& settings) const override {
    myFile << "  <" + tag_ + ">" << "    <sep>" + QString(settings.decimalSeparator) + "</sep>"
           << "  </" + tag_ + ">";
  }

private:
  QString tag_;
};

class ConfigFileTest : public testing::Test {
protected:
  // The test framework builds a new fixture for each test, so every test starts with an empty
  // folder, and the folder goes away with the fixture.
  QTemporaryDir tmp;
  QString path(const QString& name) const { return tmp.path() + "/" + name; }
};

TEST_F(ConfigFileTest, EmptyListIsWrittenByteForByte) {
  TConfigList list;
  list.saveAs(path("Spindora.sptc"), nullptr, nullptr, fileFormat());
  EXPECT_EQ(readBytes(path("Spindora.sptc")),
            "\xEF\xBB\xBF<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n  <SpindoraConfig>\r\n"
            "  </SpindoraConfig>\r\n</Spindora>\r\n");
  EXPECT_FALSE(QFileInfo::exists(path("Spindora.sptc.bak"))) << "nothing to back up";
  // The first save found no file and made no backup; this second one turns the first file into
  // ".bak", which gives the loop below both names to check.
  list.saveAs(path("Spindora.sptc"), nullptr, nullptr, fileFormat());
  // The mask keeps three permission bits, and the comparison wants none of them set: mode 0600
  // leaves nothing and passes, while 0644 would leave ReadGroup and ReadOther and fail.
  for (const char* name : {"Spindora.sptc", "Spindora.sptc.bak"})
    EXPECT_EQ(QFileInfo(path(name)).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions())
        << name << " is private";
}

TEST_F(ConfigFileTest, EntriesAndSectionsAreWrittenInOrder) {
  TConfigList list;
  list.storeIntValue("Width", -12);
  list.storeBooleanValue("AutomatedSendLogs", true);
  list.storeStringValue("Name", "Tom & \"Jerry\"");
  // The sections follow the config entries in argument order, devices before riders. A null
  // pointer, as in the other tests, leaves its section out altogether.
  const SectionWriter devices("SpindoraDeviceList"), riders("SpindoraRiderList");
  list.saveAs(path("Spindora.spcc"), &devices, &riders, fileFormat());
  const QByteArray written = readBytes(path("Spindora.spcc"));
  EXPECT_TRUE(written.startsWith(
      "\xEF\xBB\xBF<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n  <SpindoraConfig>\r\n"
      "    <ConfigEntry key=\"Width\" value=\"-12\"/>\r\n"
      "    <ConfigEntry key=\"AutomatedSendLogs\" value=\"true\"/>\r\n"
      "    <ConfigEntry key=\"Name\" value=\"Tom &#38; &#34;Jerry&#34;\"/>\r\n"
      "  </SpindoraConfig>\r\n"
      "  <SpindoraDeviceList>\r\n    <sep>.</sep>\r\n  </SpindoraDeviceList>\r\n"
      "  <SpindoraRiderList>\r\n    <sep>.</sep>\r\n  </SpindoraRiderList>\r\n"
      "</Spindora>\r\n"))
      << written.toStdString();

  // The defaults passed here differ from the stored values, so an entry lost on the way would show
  // up as 0, false or an empty text. The two appended sections must not disturb the reading of the
  // entries.
  TConfigList back;
  back.read(path("Spindora.spcc"));
  EXPECT_EQ(back.getIntValue("Width", 0), -12);
  EXPECT_TRUE(back.getBooleanValue("AutomatedSendLogs", false));
  EXPECT_EQ(back.getStringValue("Name", "", false), "Tom & \"Jerry\"");
}

TEST_F(ConfigFileTest, SavedFilesAreWellFormedForXmllint) {
  TConfigList list;
  list.storeStringValue("Path", "C:\\a<b>&c'd\"");
  list.storeStringValue("Umlaut", "Größe €");
  list.saveAs(path("Spindora.sptc"), nullptr, nullptr, fileFormat());
  // An independent parser judges the file first, since a writer and a reader with the same mistake
  // would agree with each other. waitForFinished also returns false when the program cannot be
  // started, and the exit code means nothing then, hence the ASSERT.
  QProcess xmllint;
  xmllint.start("xmllint", {"--noout", path("Spindora.sptc")});
  ASSERT_TRUE(xmllint.waitForFinished(30000));
  EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
  // Read through the XML classes directly, not through TConfigList, so that the values seen are
  // what the parser itself makes of the references in the file.
  TXMLUtils xml;
  xml.LoadFromFile(path("Spindora.sptc"));
  const auto section = xml.DocumentElement()->findNode("SpindoraConfig");
  ASSERT_TRUE(section);
  const auto entries = section->findNodes("ConfigEntry");
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0]->findStringAttr("value", ""), "C:\\a<b>&c'd\"");
  EXPECT_EQ((*entries)[1]->findStringAttr("value", ""), "Größe €");
}

// A key with a quote used to be written as it stands: the saved file could
// not be read, and every start fell back to the backup.
TEST_F(ConfigFileTest, KeysAreEscapedLikeValues) {
  TConfigList list;
  list.read(validationFile("bad-inputs/07-config-key-with-quote.spcc"));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.getIntValue("Ask\"ForStop", 0), 2);
  // Adds a key with the other characters that have a meaning in XML, so that one save has to
  // escape both a key that came from a file and one that was stored by the program.
  list.storeStringValue("a<b>&c'd", "x");
  list.saveAs(path("Spindora.spcc"), nullptr, nullptr, fileFormat());
  QProcess xmllint;
  xmllint.start("xmllint", {"--noout", path("Spindora.spcc")});
  ASSERT_TRUE(xmllint.waitForFinished(30000)) << "xmllint must be installed";
  EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
  TConfigList again;
  again.read(path("Spindora.spcc"));
  EXPECT_FALSE(QFileInfo::exists(path("Spindora.spcc.crash"))) << "read without a repair";
  EXPECT_EQ(again.getIntValue("Ask\"ForStop", 0), 2);
  EXPECT_TRUE(again.getBooleanValue("RenewWatt", false));
  EXPECT_EQ(again.getStringValue("a<b>&c'd", "", false), "x");
}

// The entry holds the escaped text and getStringValue decodes it. Storing that escaped text again
// must leave "&#38;" alone rather than turn it into "&#38;#38;". The final size of 1 shows that
// storing under an existing key replaces its value instead of appending an entry.
TEST(ConfigListTest, AmpersandIsHeldEscapedAndNeverEscapedTwice) {
  TConfigList list;
  list.storeStringValue("k", "Rock & Roll");
  EXPECT_EQ(list.getEntry("k", false)->value, "Rock &#38; Roll");
  EXPECT_EQ(list.getStringValue("k", "", false), "Rock & Roll");
  list.storeStringValue("k", list.getEntry("k", false)->value);
  EXPECT_EQ(list.getEntry("k", false)->value, "Rock &#38; Roll");
  EXPECT_EQ(list.size(), 1u);
}

// Element names are matched without regard to case on reading, so both odd spellings count, and an
// entry without a value attribute gets an empty value. The save writes "SpindoraConfig", so
// finding the lower-case tag in the backup proves that it holds the original file and not a
// rewritten one.
TEST_F(ConfigFileTest, ReadAndSavedAgainKeepsReferences) {
  writeBytes(path("in.sptc"),
             "<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n  <spindoraconfig>\r\n"
             "    <ConfigEntry key=\"Band\" value=\"Rock &#38; Roll\"/>\r\n"
             "    <CONFIGENTRY key=\"Empty\"/>\r\n"
             "  </spindoraconfig>\r\n</Spindora>\r\n");
  TConfigList list;
  list.read(path("in.sptc"));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->value, "Rock &#38; Roll");
  EXPECT_EQ(list[1]->value, "");
  list.saveAs(path("in.sptc"), nullptr, nullptr, fileFormat());
  EXPECT_TRUE(readBytes(path("in.sptc")).contains("value=\"Rock &#38; Roll\""));
  EXPECT_TRUE(readBytes(path("in.sptc.bak")).contains("<spindoraconfig>")) << "old file kept as .bak";
}

// A control character XML cannot carry is dropped on saving; a zero-width
// no-break space behind it then starts the key or value, and must still come
// back, or the file read and saved again would differ from the first save.
TEST_F(ConfigFileTest, TextsStartingWithAByteOrderMarkReadBackAsSaved) {
  // The bytes EF BB BF are U+FEFF in UTF-8. Once 0x18 is dropped, the saved text begins with that
  // character, and the expected value is U+FEFF, "<a>", U+FEFF. The same bytes also open a saved
  // file as its byte order mark, but inside a key or value they are content.
  const QByteArray text = "\x18\xEF\xBB\xBF&lt;a&gt;\xEF\xBB\xBF";
  writeBytes(path("in.spcc"), "<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n  <SpindoraConfig>\r\n"
                              "    <ConfigEntry key=\"" + text + "\" value=\"" + text + "\"/>\r\n"
                              "  </SpindoraConfig>\r\n</Spindora>\r\n");
  TConfigList list;
  list.read(path("in.spcc"));
  ASSERT_EQ(list.size(), 1u);
  list.saveAs(path("first.spcc"), nullptr, nullptr, fileFormat());
  TConfigList again;
  again.read(path("first.spcc"));
  const QString bom(QChar(0xFEFF));
  EXPECT_EQ(again.getStringValue(bom + "<a>" + bom, "", false), bom + "<a>" + bom);
  // Saving what was just read must reproduce the first save byte for byte, so repeated loading and
  // saving cannot wear the texts down.
  again.saveAs(path("again.spcc"), nullptr, nullptr, fileFormat());
  EXPECT_EQ(readBytes(path("again.spcc")), readBytes(path("first.spcc")));
}

TEST_F(ConfigFileTest, CorruptFileIsRepairedFromItsBackup) {
  TConfigList good;
  good.storeStringValue("Language", "DE");
  good.storeIntValue("Width", 3);
  good.saveAs(path("Spindora.sptc"), nullptr, nullptr, fileFormat());
  // Width tells the two generations apart: the backup will hold 3 and the newer file 4, so reading
  // 3 later proves where the entries came from.
  good.storeIntValue("Width", 4);
  good.saveAs(path("Spindora.sptc"), nullptr, nullptr, fileFormat());  // first file is .bak now
  // a write that stopped half-way
  const QByteArray full = readBytes(path("Spindora.sptc"));
  const QByteArray truncated = full.left(full.size() / 2);
  writeBytes(path("Spindora.sptc"), truncated);

  TConfigList list;
  list.storeIntValue("Existing", 1);
  list.read(path("Spindora.sptc"));
  EXPECT_EQ(list.getIntValue("Existing", 0), 1) << "read appends";
  EXPECT_EQ(list.getStringValue("Language", "", false), "DE");
  EXPECT_EQ(list.getIntValue("Width", 0), 3) << "the backup's entries";
  EXPECT_EQ(readBytes(path("Spindora.sptc.crash")), truncated);
  // The repair also rewrites the file itself from the backup. Only the backup's content goes
  // there: "Existing" lives in the list alone, which is why the read further down finds exactly
  // two entries, Language and Width.
  EXPECT_EQ(readBytes(path("Spindora.sptc")), readBytes(path("Spindora.sptc.bak")));
  // the repaired file reads by itself now
  TConfigList again;
  again.read(path("Spindora.sptc"));
  EXPECT_EQ(again.size(), 2u);
}

// The broken file is the only trace of what went wrong: when it cannot be
// kept as ".crash", it stays where it is (the backup's entries are read all
// the same).
TEST_F(ConfigFileTest, BrokenFileStaysWhenItsCrashCopyFails) {
  TConfigList good;
  good.storeIntValue("Width", 3);
  // Saved straight under the backup's name, so that a good backup exists without a good main file
  // ever having been there.
  good.saveAs(path("Spindora.sptc.bak"), nullptr, nullptr, fileFormat());
  writeBytes(path("Spindora.sptc"), "<Spindora><Spindora");
  QDir().mkpath(path("Spindora.sptc.crash"));  // no copy can be made there
  TConfigList list;
  list.read(path("Spindora.sptc"));
  EXPECT_EQ(list.getIntValue("Width", 0), 3);
  EXPECT_EQ(readBytes(path("Spindora.sptc")), "<Spindora><Spindora");
}

// A file deleted while its backup exists comes back from the backup; there
// is nothing to keep as ".crash".
TEST_F(ConfigFileTest, MissingFileIsRestoredFromItsBackup) {
  TConfigList good;
  good.storeIntValue("Width", 3);
  good.saveAs(path("Spindora.spcc.bak"), nullptr, nullptr, fileFormat());
  // Has to be asked before the read, because the read puts the main file back and the answer would
  // then no longer rest on the backup alone.
  EXPECT_TRUE(TConfigList::fileOrBackupExists(path("Spindora.spcc")));
  EXPECT_FALSE(TConfigList::fileOrBackupExists(path("Other.spcc")));
  TConfigList list;
  list.read(path("Spindora.spcc"));
  EXPECT_EQ(list.getIntValue("Width", 0), 3);
  EXPECT_EQ(readBytes(path("Spindora.spcc")), readBytes(path("Spindora.spcc.bak")));
  EXPECT_FALSE(QFileInfo::exists(path("Spindora.spcc.crash")));
}

// A read that raises must leave the list empty, with no entries from the part of the file before
// the damage. That holds without a backup and with one that is broken as well; when neither file
// exists, the read raises too.
TEST_F(ConfigFileTest, UnreadableFileWithoutUsableBackupRaises) {
  writeBytes(path("a.sptc"), "<Spindora><SpindoraConfig>");
  TConfigList list;
  EXPECT_THROW(list.read(path("a.sptc")), EXMLError);
  EXPECT_TRUE(list.empty());
  EXPECT_THROW(list.read(path("missing.sptc")), EXMLError);

  writeBytes(path("a.sptc.bak"), "also <broken");
  EXPECT_THROW(list.read(path("a.sptc")), EXMLError);
  EXPECT_TRUE(list.empty());
  // Neither file is touched; what is left of the settings is kept aside, as
  // the next save replaces them.
  EXPECT_EQ(readBytes(path("a.sptc")), "<Spindora><SpindoraConfig>");
  EXPECT_EQ(readBytes(path("a.sptc.bak")), "also <broken");
  EXPECT_EQ(readBytes(path("a.sptc.crash")), "<Spindora><SpindoraConfig>");
}

// A damaged settings file at start: the entries come from the last readable
// copy when there is one, the user is told (once) what happened, and neither
// that copy nor the damaged one is lost at the saves that follow.
TEST_F(ConfigFileTest, DamagedFilesAreReportedAndNothingReadableIsOverwritten) {
  enum class Backup { readable, garbled, none };
  struct Case {
    const char* damage;
    // A null array and an empty one mean different things: QByteArray() writes no file at all,
    // while QByteArray("") writes a file of zero bytes.
    QByteArray bytes;  // the damaged file; null: deleted
    Backup backup;
  };
  TConfigList previous;
  previous.storeStringValue("Language", "DE");
  const QString file = path("Spindora.sptc");
  const QStringList previousLines = previous.toLines(nullptr, nullptr, fileFormat());
  previous.saveAs(file, nullptr, nullptr, fileFormat());
  const QByteArray good = readBytes(file);
  const QByteArray olderCrash = "<an older crash copy";
  int run = 0;
  // Three backup states times four kinds of damage give twelve combinations, and the skipped one
  // leaves eleven. Each runs in its own numbered folder, so no backup or crash copy carries over
  // into the next.
  for (const Backup backup : {Backup::readable, Backup::garbled, Backup::none}) {
    for (const Case& c : {Case{"truncated", good.left(good.size() / 2), backup},
                          Case{"garbled", QByteArray("<Spindora><SpindoraConfig>\x01\xff<"), backup},
                          Case{"empty", QByteArray(""), backup}, Case{"deleted", QByteArray(), backup}}) {
      if (c.bytes.isNull() && backup == Backup::none) continue;  // a first start: nothing to tell
      SCOPED_TRACE(std::string(c.damage) + " with backup " + std::to_string(int(backup)));
      const QString folder = path(QString::number(++run)) + "/";
      const QString damaged = folder + "Spindora.sptc";
      QDir().mkpath(folder);
      if (!c.bytes.isNull()) writeBytes(damaged, c.bytes);
      const QByteArray backupBytes = backup == Backup::readable ? good : QByteArray("<Spindora><bro");
      if (backup != Backup::none) writeBytes(damaged + ".bak", backupBytes);
      // An older crash copy is always present, so each round can tell whether the read replaced it
      // or left it alone.
      writeBytes(damaged + ".crash", olderCrash);

      TConfigList list;
      ASSERT_TRUE(TConfigList::fileOrBackupExists(damaged));
      if (backup == Backup::readable) {
        list.read(damaged);
      } else {
        EXPECT_THROW(list.read(damaged), EXMLError);
      }
      // Taking the restores empties them, so the message reaches the user once. They are recorded
      // even when read raises, which is why they are fetched after either branch.
      const std::vector<TConfigRestore> told = list.takeRestores();
      ASSERT_EQ(told.size(), 1u);
      EXPECT_TRUE(list.takeRestores().empty()) << "told once";
      EXPECT_EQ(told[0].file, damaged);
      EXPECT_EQ(told[0].fromBackup, backup == Backup::readable);
      // The damaged bytes are kept aside unless there are none; then an
      // unreadable backup is, else the older crash copy stays.
      const QByteArray kept = !c.bytes.isEmpty() ? c.bytes
                              : backup == Backup::garbled ? backupBytes : olderCrash;
      // A truncated file ends up here with its own bytes. A deleted or empty one with a garbled
      // backup leaves "<Spindora><bro", and an empty one with a readable backup leaves the older
      // copy. In that last case damagedCopy is empty and the message names no crash file.
      EXPECT_EQ(readBytes(damaged + ".crash"), kept);
      EXPECT_EQ(told[0].damagedCopy.isEmpty(), kept == olderCrash);
      const QString message = told[0].message();
      EXPECT_TRUE(message.contains(damaged)) << message.toStdString();
      EXPECT_EQ(message.contains(".bak) was used instead"), backup == Backup::readable) << message.toStdString();
      EXPECT_EQ(message.contains("default settings are used"), backup != Backup::readable) << message.toStdString();
      EXPECT_EQ(message.contains("There is no previous copy"), backup == Backup::none) << message.toStdString();
      EXPECT_EQ(message.contains(damaged + ".crash"), kept != olderCrash) << message.toStdString();
      if (backup == Backup::readable) {
        EXPECT_EQ(list.toLines(nullptr, nullptr, fileFormat()), previousLines);
      } else {
        EXPECT_TRUE(list.empty());
      }

      // The program goes on and saves twice.
      list.storeIntValue("Width", 7);
      // With a readable backup, the read has already restored the main file, so this save backs up
      // the restored content and ".bak" still reads as the previous settings. With a garbled one,
      // the main file is still damaged or absent and must not be copied over ".bak".
      list.saveAs(damaged, nullptr, nullptr, fileFormat());
      if (backup == Backup::readable) {
        TConfigList lastReadable;
        lastReadable.read(damaged + ".bak");
        EXPECT_EQ(lastReadable.toLines(nullptr, nullptr, fileFormat()), previousLines);
      } else if (backup == Backup::garbled) {
        EXPECT_EQ(readBytes(damaged + ".bak"), backupBytes) << "an unreadable file is never copied over it";
      }
      // This time the save finds a readable file, the one just written. The crash copy must
      // survive it, and the read that follows must succeed without reporting a restore.
      list.saveAs(damaged, nullptr, nullptr, fileFormat());
      EXPECT_EQ(readBytes(damaged + ".crash"), kept);
      TConfigList again;
      again.read(damaged);
      EXPECT_EQ(again.getIntValue("Width", 0), 7);
      EXPECT_TRUE(again.takeRestores().empty());
    }
  }
}

// The file being saved over is damaged (the disk, another program): the
// backup keeps the last readable copy.
TEST_F(ConfigFileTest, AnUnreadableFileIsNotCopiedOverTheBackup) {
  TConfigList list;
  list.storeIntValue("Width", 3);
  const QString file = path("Spindora.spcc");
  list.saveAs(file, nullptr, nullptr, fileFormat());
  // Two saves are needed before a backup exists at all. The third save, over the broken file, has
  // to skip the backup step yet still write the new content, which the final read confirms.
  list.saveAs(file, nullptr, nullptr, fileFormat());
  const QByteArray backup = readBytes(file + ".bak");
  writeBytes(file, "<Spindora><Spin");
  list.saveAs(file, nullptr, nullptr, fileFormat());
  EXPECT_EQ(readBytes(file + ".bak"), backup);
  TConfigList back;
  back.read(file);
  EXPECT_EQ(back.getIntValue("Width", 0), 3);
}

TEST_F(ConfigFileTest, FailedSaveLeavesTheOldFile) {
  TConfigList list;
  list.storeIntValue("a", 1);
  // saveAs does not create missing folders: it raises EFileError and leaves nothing behind.
  EXPECT_THROW(list.saveAs(path("nofolder/x.sptc"), nullptr, nullptr, fileFormat()), EFileError);
  EXPECT_FALSE(QFileInfo::exists(path("nofolder")));
  // the backup copy fails (a folder stands there): nothing is written
  QDir().mkpath(path("dir.sptc"));
  EXPECT_ANY_THROW(list.saveAs(path("dir.sptc"), nullptr, nullptr, fileFormat()));
  EXPECT_TRUE(QFileInfo(path("dir.sptc")).isDir());
}

TEST(ConfigListTest, TypedGettersGiveDefaultsOnlyForAbsentKeys) {
  TConfigList list;
  // One list covers the odd cases. Any present value other than a form of true reads as false
  // here, even "yes" or an empty one, whatever the default says. Text that is no number raises
  // instead of giving the default.
  list.readFromString("b1=TRUE|b2=1|b3=0|b4=yes|b5=|s=   |i=12x|f=abc|d=|d2=2024-05-01|big=5000000000|Key=v");
  EXPECT_TRUE(list.getBooleanValue("b1", false));
  EXPECT_TRUE(list.getBooleanValue("b2", false));
  EXPECT_FALSE(list.getBooleanValue("b3", true));
  EXPECT_FALSE(list.getBooleanValue("b4", true));
  EXPECT_FALSE(list.getBooleanValue("b5", true));
  EXPECT_TRUE(list.getBooleanValue("absent", true));
  // The last argument decides about blank text: with false, a value of spaces counts as missing
  // and gives the default; with true, it is returned as it stands.
  EXPECT_EQ(list.getStringValue("s", "def", false), "def");
  EXPECT_EQ(list.getStringValue("s", "def", true), "   ");
  EXPECT_THROW(list.getIntValue("i", 0), EConvertError);
  EXPECT_THROW(list.getFloatValue("f", 0), EConvertError);
  EXPECT_EQ(list.getIntValue("absent", 7), 7);
  EXPECT_EQ(list.getDateValue("d", 99.0, fileFormat()), 0.0) << "empty value is 0, not the default";
  EXPECT_EQ(list.getDateValue("absent", 99.0, fileFormat()), 99.0);
  EXPECT_EQ(list.getDateValue("d2", 0, fileFormat()), TDateTimeUtils::encodeDate(2024, 5, 1));
  EXPECT_THROW(list.getDateValue("s", 0, fileFormat()), EConvertError);
  // 5000000000 lies above 2147483647, the largest 32-bit value, so it only survives if the whole
  // path is 64 bits wide.
  EXPECT_EQ(list.getInt64Value("big", 0), 5000000000LL);
  EXPECT_EQ(list.getStringValue("key", "none", false), "none") << "keys are case-sensitive";
  EXPECT_EQ(list.getStringValue("Key", "none", false), "v");
}

TEST(ConfigListTest, DuplicatesStayAndTheFirstWins) {
  TConfigList list;
  list.readFromString("a=1|a=2");
  list.push_back(std::make_unique<TConfigEntry>("x", "first"));
  list.push_back(std::make_unique<TConfigEntry>("x", "second"));
  EXPECT_EQ(list.getStringValue("x", "", false), "first");
  EXPECT_EQ(list.toLines(nullptr, nullptr, fileFormat()).filter("key=\"x\"").size(), 2);
  // Removes the first match only, so the second "x" becomes visible. Deleting an unknown key
  // changes nothing, and of the four entries three remain: both "a" and one "x".
  list.deleteValue("x");
  EXPECT_EQ(list.getStringValue("x", "", false), "second");
  list.deleteValue("nothing");
  EXPECT_EQ(list.size(), 3u);
  // With false, a missing key gives null and the list stays as it is; with true, an entry with an
  // empty value is appended at the end and returned.
  EXPECT_EQ(list.getEntry("new", false), nullptr);
  EXPECT_EQ(list.getEntry("new", true)->value, "");
  EXPECT_EQ(list.back()->key, "new");
}

// The number comes from the rest of the key, not from the value: "Other7=3" gives 7. For "Slot"
// the first match is "SlotAbc", whose rest "Abc" is no number, so the default is returned although
// "Slot12" follows.
TEST(ConfigListTest, IntValueXLetsTheFirstKeyWithThePrefixDecide) {
  TConfigList list;
  list.readFromString("SlotAbc=1|Slot12=2|Other7=3");
  EXPECT_EQ(list.getIntValueX("Slot", -1), -1);
  EXPECT_EQ(list.getIntValueX("Other", -1), 7);
  EXPECT_EQ(list.getIntValueX("None", -5), -5);
  EXPECT_EQ(list.getIntValueX("slot", -1), -1) << "the prefix is case-sensitive";
}

// Pieces are split at "|" and each one at its first "=", so "formula=a=b+c" keeps the later "=" in
// its value, and a piece without "=" becomes a key with an empty value.
TEST(ConfigListTest, ReadFromStringPieces) {
  TConfigList list;
  list.readFromString("name=Anna|flag|formula=a=b+c");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->key, "name");
  EXPECT_EQ(list[0]->value, "Anna");
  EXPECT_EQ(list[1]->key, "flag");
  EXPECT_EQ(list[1]->value, "");
  EXPECT_EQ(list[2]->key, "formula");
  EXPECT_EQ(list[2]->value, "a=b+c");

  TConfigList other;
  other.readFromString("");
  EXPECT_TRUE(other.empty());
  // an empty piece counts; a later key spelled otherwise takes the first value
  other.readFromString("A=1||a=2");
  ASSERT_EQ(other.size(), 3u);
  EXPECT_EQ(other[1]->key, "");
  EXPECT_EQ(other[2]->key, "a");
  // The value is looked up by name within the whole string, ignoring case, so "a" finds "A=1"
  // first and its own 2 is lost. The getters of the list, in contrast, do tell "key" from "Key".
  EXPECT_EQ(other[2]->value, "1");
}

TEST(ConfigListTest, FloatsFollowTheLocaleAndReadEitherSeparator) {
  // The default locale belongs to the whole process, so it is remembered here and set back at the
  // end; otherwise later tests would format their numbers the way this one left it.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TConfigList list;
  list.storeFloatValue("Weight", 72.25);
  EXPECT_EQ(list.getEntry("Weight", false)->value, "72,25");
  EXPECT_DOUBLE_EQ(list.getFloatValue("Weight", 0), 72.25);
  QLocale::setDefault(QLocale::c());
  list.storeFloatValue("Height", 1.8);
  EXPECT_EQ(list.getEntry("Height", false)->value, "1.8");
  // a file from the other locale still reads
  EXPECT_DOUBLE_EQ(list.getFloatValue("Weight", 0), 72.25);
  QLocale::setDefault(before);
}

}  // namespace
