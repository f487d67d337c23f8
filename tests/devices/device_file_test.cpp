// The device section of the connections file: reading with its defaults and
// conversions of old forms, the order after reading, bad input, and the
// exact lines written back.

#include "ble_fakes.h"
#include "device_test_basics.h"
#include "devices/device_list.h"
#include "foundation/config_list.h"
#include "foundation/format_settings.h"
#include "run_program.h"
#include "test_paths.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

using T = TDeviceType;

// Gives each test its own temporary directory, an empty device list and a log capture, so files,
// devices and messages do not carry over from one test to the next.
class DeviceFile : public ::testing::Test {
protected:
  // Opening with WriteOnly truncates, so a second call with the same name replaces the earlier
  // file. A test that reuses a name has to read the first content before it writes the next.
  QString write(const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
  }
  // A connections file whose device section holds these device bodies.
  QString section(const QStringList& devices) {
    QByteArray xml = "<?xml version=\"1.0\" ?>\n<Spindora>\n  <SpindoraDeviceList>\n";
    // The bodies go in without any escaping. Tests rely on that to place nested elements and raw
    // control bytes where a plain value belongs, so a body that needs an ampersand or a bracket as
    // text must escape it itself.
    for (const QString& d : devices) xml += "    <SpindoraDevice>" + d.toUtf8() + "</SpindoraDevice>\n";
    xml += "  </SpindoraDeviceList>\n</Spindora>\n";
    return write("Spindora.spcc", xml);
  }
  // save() also clears the migrated() mark, even though the list is const here. Check migrated()
  // before calling this helper, or the mark is already gone.
  QStringList saved(const TDeviceList& list) {
    QStringList lines;
    list.save(lines, TFormatSettings());
    return lines;
  }

  QTemporaryDir dir;
  TDeviceList list;
  TLogCapture log;
};

TEST_F(DeviceFile, AbsentElementsTakeTheFileDefaults) {
  // An empty result from read() means that the file was loaded; a failure returns a message
  // instead.
  EXPECT_EQ(list.read(section({"<deviceType>TRAINER</deviceType><deviceID>AB</deviceID>"}), {}), "");
  ASSERT_EQ(list.count(), 1);
  const TDevice* d = list.at(0);
  // This flag is true when its element is absent, unlike the service flags. The writer has to
  // match that and write the line when the value is false.
  EXPECT_TRUE(d->virtShifterUsage);
  EXPECT_EQ(d->trainerERGModeMax, 500);
  EXPECT_EQ(d->trainerSIMModeMax, 100);
  EXPECT_EQ(d->trainerVirtShifter, "OFF");
  EXPECT_TRUE(d->readFromCfg);
  EXPECT_FALSE(d->hasTrainerServiceStandard);
  EXPECT_FALSE(list.migrated());
}

TEST_F(DeviceFile, BooleanTextsAndTypeKeywords) {
  // 1 and TRUE count as true, so case does not matter for booleans, but yes does not. For
  // virtShifterUsage the 0 has to override a default of true. Type keywords are stricter: hrm in
  // lower case is not HRM.
  list.read(section({"<deviceType>RPM</deviceType><deviceID>a</deviceID><hasRPM>1</hasRPM>"
                     "<hasSpeed>TRUE</hasSpeed><hasCPRPM>yes</hasCPRPM><virtShifterUsage>0</virtShifterUsage>",
                     "<deviceType>hrm</deviceType><deviceID>b</deviceID>",
                     "<deviceID>c</deviceID><hasTrainerServiceBKool>true</hasTrainerServiceBKool>"}),
            {});
  ASSERT_EQ(list.count(), 3);
  const TDevice* rpm = list.getDevice(T::RPM, "a", true);
  ASSERT_TRUE(rpm);
  EXPECT_TRUE(rpm->hasRPM);
  EXPECT_TRUE(rpm->hasSpeed);
  EXPECT_FALSE(rpm->hasCPRPM);
  EXPECT_FALSE(rpm->virtShifterUsage);
  // The two are b with its lower-case keyword and c without any type. Both stay in the list
  // instead of being dropped.
  EXPECT_EQ(list.getDeviceCount(T::UNKNOWN), 2) << "a wrong-case or missing keyword is UNKNOWN";
  // The element is spelled with BKool and the field with Bkool. The spelling in the file must stay
  // as it is, or existing files lose the flag.
  EXPECT_TRUE(list.getDevice(T::UNKNOWN, "c", true)->hasTrainerServiceBkool);
}

// Two conversions meet here. A plain HARD, EASY or MEDIUM setting gets its fixed numbers back
// whatever the file says, while a name with a plus keeps its own. Control words inside the
// description are turned into fields and removed from the text, and this second kind alone sets
// migrated().
TEST_F(DeviceFile, OldFormsAreConverted) {
  struct Case {
    QString type, description, virtShifter;  // virtShifter empty: no element
    QString expectedDescription, expectedVirt;
    bool migrated;
  } cases[] = {
      {"TRAINER", "Kickr", "HARD/20/9/100", "Kickr", "HARD/18/8/120", false},
      {"TRAINER", "Kickr", "HARD+/20/9/100", "Kickr", "HARD+/20/9/100", false},
      {"TRAINER", "Kickr", "EASY/1/1/1", "Kickr", "EASY/13/5/120", false},
      {"TRAINER", "Kickr", "MEDIUM/1/1/1", "Kickr", "MEDIUM/14/6/120", false},
      {"TRAINER", "Neo ftms", "", "Neo", "OFF", true},
      {"TRAINER", "FTMS Neo  2", "", "Neo 2", "OFF", true},
      {"TRAINER", "Flux spvirt", "", "Flux ", "HARD/18/8/120", true},
      {"TRAINER", "Flux SPVIRT/14/6/120 x", "", "Flux x", "MEDIUM/14/6/120", true},
      {"TRAINER", "Flux spvirt", "EASY+/1/2/3", "Flux spvirt", "EASY+/1/2/3", false},
      {"TRAINER", "LevelSIM Tacx LEVELALL levelerg", "", "Tacx", "OFF", true},
  };
  for (const Case& c : cases) {
    // A list of its own per case keeps count() and migrated() from carrying over.
    TDeviceList l;
    QString body = "<deviceType>" + c.type + "</deviceType><deviceID>ID</deviceID><deviceDescription>" +
                   c.description + "</deviceDescription>";
    // An empty string leaves the element out altogether. That matters for spvirt, which is
    // converted when no trainerVirtShifter element is there; with EASY+/1/2/3 present, the
    // description stays untouched.
    if (!c.virtShifter.isEmpty()) body += "<trainerVirtShifter>" + c.virtShifter + "</trainerVirtShifter>";
    l.read(section({body}), {});
    SCOPED_TRACE((c.description + " / " + c.virtShifter).toStdString());
    ASSERT_EQ(l.count(), 1);
    // The raw text is compared, so blanks count: removing ftms from "FTMS Neo  2" also closes the
    // double blank, while removing spvirt from "Flux spvirt" leaves one at the end.
    EXPECT_EQ(l.at(0)->rawDescription(), c.expectedDescription);
    // Numbers after spvirt choose the name: 14/6/120 are those of MEDIUM. Without numbers the
    // result is HARD/18/8/120.
    EXPECT_EQ(l.at(0)->trainerVirtShifter, c.expectedVirt);
    EXPECT_EQ(l.migrated(), c.migrated);
  }
}

// The same word acts by device type. On a trainer it selects the standard service and switches off
// the other two, even though the file sets them to true; on a power meter it sets
// useFitnessMachine.
TEST_F(DeviceFile, FtmsInTheDescriptionSwitchesTheControl) {
  list.read(section({"<deviceType>TRAINER</deviceType><deviceID>T</deviceID><deviceDescription>Neo ftms"
                     "</deviceDescription><hasTrainerServiceTacx>true</hasTrainerServiceTacx>"
                     "<hasTrainerServiceWahoo>true</hasTrainerServiceWahoo>",
                     "<deviceType>POWER</deviceType><deviceID>P</deviceID><deviceDescription>Assioma FTMS"
                     "</deviceDescription>"}),
            {});
  const TDevice* trainer = list.getDevice(T::TRAINER, "T", true);
  EXPECT_TRUE(trainer->hasTrainerServiceStandard);
  EXPECT_FALSE(trainer->hasTrainerServiceTacx);
  EXPECT_FALSE(trainer->hasTrainerServiceWahoo);
  EXPECT_TRUE(list.getDevice(T::POWER, "P", true)->useFitnessMachine);
  EXPECT_TRUE(list.migrated());
  // The returned lines are not needed; the call is made for its effect on the mark checked next.
  saved(list);
  EXPECT_FALSE(list.migrated()) << "saving clears it";
}

TEST_F(DeviceFile, SortedByTypeThenIdentifier) {
  QStringList bodies;
  // The input order differs from the expected one in type and identifier, so a list left in file
  // order fails. Identifiers that differ in case alone are two devices, and so is the one with an
  // empty identifier.
  const std::pair<QString, QString> devices[] = {{"UNKNOWN", "a"}, {"TRAINER", "b"}, {"POWER", "z"},
                                                 {"POWER", "Z"},   {"RPM", "a"},     {"HRM", "b"},
                                                 {"HRM", ""},      {"HRM", "B"}};
  for (const auto& [type, id] : devices)
    bodies << "<deviceType>" + type + "</deviceType><deviceID>" + id + "</deviceID>";
  list.read(section(bodies), {});
  QStringList order;
  for (int i = 0; i < list.count(); ++i) order << list.at(i)->getDeviceTypeStr() + ":" + list.at(i)->getDeviceID();
  // The types follow the order HRM, RPM, POWER, TRAINER, UNKNOWN. Within a type the comparison is
  // by character code: the empty identifier comes first and capitals come before small letters, so
  // Z precedes z.
  EXPECT_EQ(order, QStringList({"HRM:", "HRM:B", "HRM:b", "RPM:a", "POWER:Z", "POWER:z", "TRAINER:b", "UNKNOWN:a"}));
}

TEST_F(DeviceFile, BadMaximumTakesItsDefaultAndTheRestStillLoads) {
  // Device B has one value with a letter inside and one that is empty. Neither may be read in
  // part, so 4x0 must give 500 and not 4. A before it and C after it show that the damage stays
  // within one device.
  const QString file = section(
      {"<deviceType>TRAINER</deviceType><deviceID>A</deviceID><trainerERGModeMax>450</trainerERGModeMax>",
       "<deviceType>TRAINER</deviceType><deviceID>B</deviceID><trainerERGModeMax>4x0</trainerERGModeMax>"
       "<trainerSIMModeMax></trainerSIMModeMax>",
       "<deviceType>TRAINER</deviceType><deviceID>C</deviceID><trainerSIMModeMax>80</trainerSIMModeMax>"});
  EXPECT_EQ(list.read(file, {}), "");
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list.getDevice(T::TRAINER, "A", true)->trainerERGModeMax, 450);
  EXPECT_EQ(list.getDevice(T::TRAINER, "B", true)->trainerERGModeMax, 500);
  EXPECT_EQ(list.getDevice(T::TRAINER, "B", true)->trainerSIMModeMax, 100);
  EXPECT_EQ(list.getDevice(T::TRAINER, "C", true)->trainerSIMModeMax, 80);
  EXPECT_EQ(log.starting("Invalid trainerERGModeMax of device B").size(), 1);
  // An element that is present but empty is reported as invalid, and exactly once.
  EXPECT_EQ(log.starting("Invalid trainerSIMModeMax of device B").size(), 1);
}

// An element holding elements where a value belongs falls back to that
// value's default, as a bad number does; the device and the devices after it
// still load.
TEST_F(DeviceFile, ElementHoldingAnElementTakesItsDefaultAndTheRestStillLoads) {
  // The fields have different types, so each row brings its own check. Most flags default to
  // false, but virtShifterUsage defaults to true and its check is therefore not negated.
  struct Case {
    const char* element;
    std::function<bool(const TDevice&)> atDefault;
  };
  const Case cases[] = {
      {"hasTrainerServiceStandard", [](const TDevice& d) { return !d.hasTrainerServiceStandard; }},
      {"useFitnessMachine", [](const TDevice& d) { return !d.useFitnessMachine; }},
      {"trainerERGModeEmulation", [](const TDevice& d) { return !d.trainerERGModeEmulation; }},
      {"virtShifterUsage", [](const TDevice& d) { return d.virtShifterUsage; }},
      {"trainerERGModeMax", [](const TDevice& d) { return d.trainerERGModeMax == 500; }},
      {"trainerVirtShifter", [](const TDevice& d) { return d.trainerVirtShifter == "OFF"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    // A new list and a cleared log keep one row's devices and messages out of the next.
    TDeviceList fresh;
    log.clear();
    // arg() replaces both places of %1, so the opening and closing tags match and the document
    // stays well formed. The error is then in the content of the element and not in the XML, which
    // would fail the whole file.
    const QString bad = QString("<%1><x/></%1>").arg(c.element);
    // A good element follows the bad one in the same device, and a second device follows the
    // first. A reader that loses its place after the nested element would miss one of them.
    const QString file = section({"<deviceType>TRAINER</deviceType><deviceID>A</deviceID>" + bad +
                                      "<hasTrainerServiceTacx>true</hasTrainerServiceTacx>",
                                  "<deviceType>HRM</deviceType><deviceID>B</deviceID>"});
    EXPECT_EQ(fresh.read(file, {}), "");
    ASSERT_EQ(fresh.count(), 2);
    const TDevice* a = fresh.getDevice(T::TRAINER, "A", true);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(c.atDefault(*a));
    EXPECT_TRUE(a->hasTrainerServiceTacx);  // the elements after the bad one are read
    EXPECT_NE(fresh.getDevice(T::HEARTBEAT, "B", true), nullptr);
  }
}

// The fuzzing finding "08-connections-device-boolean-holds-element": the one
// trainer loads with its bad flag at the default.
TEST_F(DeviceFile, SampleWithABooleanHoldingAnElementLoadsItsDevice) {
  const QString file = validationFile("bad-inputs/08-connections-device-boolean-holds-element.spcc");
  // Stops here if the sample is absent; otherwise the read below would fail with a message that
  // hides the real cause.
  ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
  EXPECT_EQ(list.read(file, {}), "");
  ASSERT_EQ(list.count(), 1);
  const TDevice* d = list.at(0);
  EXPECT_EQ(d->deviceType, T::TRAINER);
  EXPECT_EQ(d->getDeviceID(), "Neo 2T (CC:CC:CC:CC:CC:03)");
  EXPECT_FALSE(d->hasTrainerServiceStandard);
  // starting() compares the beginning of the message, so the identifier may be cut off after its
  // first words.
  EXPECT_EQ(log.starting("Invalid hasTrainerServiceStandard of device Neo 2T").size(), 1);
}

TEST_F(DeviceFile, UnreadableFileAddsNothingAndSaysWhy) {
  // A device already in the list shows that a failed read leaves earlier entries alone, as the
  // count of 1 at the end confirms.
  addDevice(list, T::HEARTBEAT, "kept");
  // The two paths cover a file that does not exist and one whose elements are not closed.
  const QString cases[] = {dir.filePath("missing.spcc"), write("broken.spcc", "<Spindora><SpindoraDeviceList>")};
  for (const QString& path : cases) {
    const QString error = list.read(path, {});
    EXPECT_TRUE(error.endsWith(": Can´t read info for " + path)) << error.toStdString();
    // The suffix alone would also pass the check above, so the text must be longer than it.
    EXPECT_GT(error.size(), QString(": Can´t read info for " + path).size()) << "the loader's message comes first";
  }
  EXPECT_EQ(list.count(), 1);
}

TEST_F(DeviceFile, NoOrTwoSectionsReadNothing) {
  // The device itself is valid, so an empty list can come only from the number of sections around
  // it.
  const QByteArray device = "<SpindoraDevice><deviceType>HRM</deviceType><deviceID>x</deviceID></SpindoraDevice>";
  const QByteArray cases[] = {
      "<Spindora><SpindoraConfig/></Spindora>",
      "<Spindora><SpindoraDeviceList>" + device + "</SpindoraDeviceList><SpindoraDeviceList>" + device +
          "</SpindoraDeviceList></Spindora>",
  };
  // Neither case is an error: read() returns an empty text although nothing was loaded. With two
  // sections none is preferred, so no device is taken from either of them.
  for (const QByteArray& xml : cases) EXPECT_EQ(list.read(write("c.spcc", xml), {}), "");
  EXPECT_EQ(list.count(), 0);
  list.read(write("d.spcc", "<Spindora><spindoradevicelist>" + device + "</spindoradevicelist></Spindora>"), {});
  EXPECT_EQ(list.count(), 1) << "the section's name is matched without regard to case";
}

TEST_F(DeviceFile, FieldLinesOfOneDevice) {
  TDevice* plain = addDevice(list, T::HEARTBEAT, "ANT+ 1", "Belt <1> & 2");
  // Set to the value that an absent element stands for, so no line is expected for it.
  plain->virtShifterUsage = true;
  // Flags that are false and maxima without their emulation flag leave no line. Special characters
  // are written as numeric references, so < becomes &#60; and the text comes back unchanged when
  // read.
  EXPECT_EQ(saved(list), QStringList({"  <SpindoraDeviceList>", "    <SpindoraDevice>",
                                      "      <deviceType>HRM</deviceType>", "      <deviceID>ANT+ 1</deviceID>",
                                      "      <deviceDescription>Belt &#60;1&#62; &#38; 2</deviceDescription>",
                                      "    </SpindoraDevice>", "  </SpindoraDeviceList>"}));
  plain->virtShifterUsage = false;
  EXPECT_EQ(saved(list)[5], "      <virtShifterUsage>false</virtShifterUsage>");
}

TEST_F(DeviceFile, EveryFieldLineInItsOrder) {
  TDevice* d = addDevice(list, T::TRAINER, "ID", "D");
  // Pointers to members let one loop set all the flags. isAntPlus, readFromCfg and
  // virtShifterUsage are set as well although no line is expected for them: the first two are not
  // written, and the third is written when it is false.
  for (bool TDevice::*flag :
       {&TDevice::hasRPM, &TDevice::hasCPRPM, &TDevice::hasBalance, &TDevice::checkedRPMBalance, &TDevice::hasSpeed,
        &TDevice::hasPowerReadService, &TDevice::hasPowerReadServiceFTMS, &TDevice::hasPowerReadServiceCP,
        &TDevice::hasTrainerServiceStandard, &TDevice::hasTrainerServiceTacx, &TDevice::hasTrainerServiceWahoo,
        &TDevice::hasTrainerServiceStandardAlso, &TDevice::hasTrainerServiceCycleOps,
        &TDevice::hasTrainerServiceBkool, &TDevice::useFitnessMachine, &TDevice::forceCyclingPower,
        &TDevice::trainerERGModeEmulation, &TDevice::trainerSIMModeEmulation, &TDevice::isCoreSensor,
        &TDevice::isShimanoSensor, &TDevice::isTrainRedSensor, &TDevice::isMoxySensor, &TDevice::isZwiftClickSensor,
        &TDevice::isZwiftXClickSensor, &TDevice::isAntPlus, &TDevice::readFromCfg, &TDevice::virtShifterUsage})
    d->*flag = true;
  d->trainerERGModeMax = 420;
  d->trainerSIMModeMax = 80;
  d->trainerVirtShifter = "MEDIUM+/15/7/110";
  // The order of these lines is part of the format and does not follow the order of the flags
  // above. A new field needs its place here as well as in save().
  QStringList expected{"  <SpindoraDeviceList>", "    <SpindoraDevice>", "      <deviceType>TRAINER</deviceType>",
                       "      <deviceID>ID</deviceID>", "      <deviceDescription>D</deviceDescription>"};
  for (const char* element :
       {"hasRPM", "hasCPRPM", "hasBalance", "checkedRPMBalance", "hasSpeed", "hasPowerReadService",
        "hasPowerReadServiceFTMS", "hasPowerReadServiceCP", "hasTrainerServiceStandard", "hasTrainerServiceTacx",
        "hasTrainerServiceWahoo", "hasTrainerServiceStandardAlso", "hasTrainerServiceCycleOps",
        "hasTrainerServiceBKool", "useFitnessMachine", "forceCyclingPower", "trainerERGModeEmulation"})
    expected << QString("      <%1>true</%1>").arg(element);
  // Each maximum stands directly after its emulation flag, and both differ from the defaults 500
  // and 100, so a writer that put out defaults would fail.
  expected << "      <trainerERGModeMax>420</trainerERGModeMax>"
           << "      <trainerSIMModeEmulation>true</trainerSIMModeEmulation>"
           << "      <trainerSIMModeMax>80</trainerSIMModeMax>"
           << "      <trainerVirtShifter>MEDIUM+/15/7/110</trainerVirtShifter>";
  for (const char* element : {"isCoreSensor", "isShimanoSensor", "isTrainRedSensor", "isMoxySensor",
                              "isZwiftClickSensor", "isZwiftXClickSensor"})
    expected << QString("      <%1>true</%1>").arg(element);
  expected << "    </SpindoraDevice>" << "  </SpindoraDeviceList>";
  EXPECT_EQ(saved(list), expected);

  // OFF is what a missing element is read as, so the line is left out.
  d->trainerVirtShifter = "OFF";
  EXPECT_FALSE(saved(list).join("\n").contains("trainerVirtShifter"));
}

TEST_F(DeviceFile, TextsFromDevicesCannotBreakTheFile) {
  // Closing tags and brackets in a text must come back as text. Control characters and the line
  // break are replaced by one blank each, so the two after Click become two blanks.
  // trainerVirtShifter is assigned after the device was made, so its characters depend on the
  // escaping in the writer.
  addDevice(list, T::RPM, QString("Click\x01\x1F</deviceID>"), QString("Name & <tag>\nline"))->trainerVirtShifter =
      "A&B<";
  TConfigList config;
  const QString path = dir.filePath("hostile.spcc");
  config.saveAs(path, &list, nullptr, TFormatSettings());
  TDeviceList back;
  EXPECT_EQ(back.read(path, {}), "");
  ASSERT_EQ(back.count(), 1);
  EXPECT_EQ(back.at(0)->getDeviceID(), "Click  </deviceID>");
  EXPECT_EQ(back.at(0)->rawDescription(), "Name & <tag> line");
  EXPECT_EQ(back.at(0)->trainerVirtShifter, "A&B<");
}

// Texts are cleaned once, when a device is read or made, so the device in
// memory is the one the file holds: the same identifier, in the same order.
TEST_F(DeviceFile, ControlCharactersAreCleanedBeforeTheDeviceIsKept) {
  // The literals are split after some escapes because a hex escape takes all hex digits that
  // follow: joined, \x02 and Belt would be read as \x02Be and lt. Controls at either end of a text
  // disappear completely, as the blanks left in their place are trimmed.
  EXPECT_EQ(list.read(section({"<deviceType>HRM</deviceType><deviceID>\x0Ez\x01</deviceID>"
                               "<deviceDescription>\x02" "Belt</deviceDescription>"
                               "<trainerVirtShifter>EASY\x1F</trainerVirtShifter>",
                               "<deviceType>HRM</deviceType><deviceID>c</deviceID>"}),
                      {}),
            "");
  ASSERT_EQ(list.count(), 2);
  // c comes before z. Sorted with its leading control still in place, the other device would come
  // first here and second after the next read, so the order would change between runs.
  EXPECT_EQ(list.at(0)->getDeviceID(), "c");
  EXPECT_EQ(list.at(1)->getDeviceID(), "z");
  EXPECT_EQ(list.at(1)->rawDescription(), "Belt");
  EXPECT_EQ(list.at(1)->trainerVirtShifter, "EASY");

  // A device made in code goes through the same cleaning as one from a file, with the tab, the
  // line break and \x7F included.
  const TDevice* made = addDevice(list, T::RPM, QString("Click\x01\n"), QString("\tName\x7F"));
  EXPECT_EQ(made->getDeviceID(), "Click");
  EXPECT_EQ(made->rawDescription(), "Name");

  TConfigList config;
  const QString path = dir.filePath("saved.spcc");
  config.saveAs(path, &list, nullptr, TFormatSettings());
  TDeviceList back;
  EXPECT_EQ(back.read(path, {}), "");
  // Comparing the saved lines covers the written fields and the order of the devices in one step.
  EXPECT_EQ(saved(back), saved(list));
}

// A byte-order mark is cleaned as a control is: left at the front of a text
// once the control before it was cleaned, the next read would drop it.
TEST_F(DeviceFile, ByteOrderMarksAreCleanedLikeControlCharacters) {
  // The bytes EF BB BF are the UTF-8 form of the mark. At the front of a text it vanishes together
  // with the control before it; between Belt and 2 it becomes a blank.
  EXPECT_EQ(list.read(section({"<deviceType>HRM</deviceType><deviceID>\x0E\xEF\xBB\xBF" "ab</deviceID>"
                               "<deviceDescription>\x02\xEF\xBB\xBF" "Belt\xEF\xBB\xBF" "2</deviceDescription>"}),
                      {}),
            "");
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list.at(0)->getDeviceID(), "ab");
  EXPECT_EQ(list.at(0)->rawDescription(), "Belt 2");

  TConfigList config;
  const QString path = dir.filePath("saved.spcc");
  config.saveAs(path, &list, nullptr, TFormatSettings());
  TDeviceList back;
  EXPECT_EQ(back.read(path, {}), "");
  EXPECT_EQ(saved(back), saved(list));
}

// A connections file of an older version: read, cleaned up, converted and
// written back line by line.
TEST_F(DeviceFile, SampleConnectionsFileIsMigratedAndWrittenBackExactly) {
  // Seven devices go in and six come out. The HRM entry with an empty identifier and the
  // description ANT+ 31337 gets no entry of its own, because the last device already has that text
  // as its identifier and stays with its name Polar.
  const QByteArray sample = R"(<?xml version="1.0" ?>
<Spindora>
  <SpindoraConfig>
    <ConfigEntry key="ManufacturerList" value="AA:BB:CC:DD:EE:01|Elite"/>
  </SpindoraConfig>
  <SpindoraDeviceList>
    <SpindoraDevice>
      <deviceType>TRAINER</deviceType>
      <deviceID>Neo 2T (CC:CC:CC:CC:CC:03)</deviceID>
      <deviceDescription>Neo 2T ftms</deviceDescription>
      <hasTrainerServiceTacx>true</hasTrainerServiceTacx>
      <trainerERGModeEmulation>true</trainerERGModeEmulation>
      <trainerERGModeMax>600</trainerERGModeMax>
    </SpindoraDevice>
    <SpindoraDevice>
      <deviceType>TRAINER</deviceType>
      <deviceID>AA:BB:CC:DD:EE:01</deviceID>
      <deviceDescription>Direto spvirt levelerg</deviceDescription>
      <hasTrainerServiceWahoo>1</hasTrainerServiceWahoo>
    </SpindoraDevice>
    <SpindoraDevice>
      <deviceType>POWER</deviceType>
      <deviceID>AA:BB:CC:DD:EE:02</deviceID>
      <deviceDescription>Assioma FTMS</deviceDescription>
      <hasCPRPM>TRUE</hasCPRPM>
    </SpindoraDevice>
    <SpindoraDevice>
      <deviceType>HRM</deviceType>
      <deviceID></deviceID>
      <deviceDescription>ANT+ 31337</deviceDescription>
    </SpindoraDevice>
    <SpindoraDevice>
      <deviceType>RPM</deviceType>
      <deviceID>11:22:33:44:55:66</deviceID>
      <deviceDescription>Click &#38; Go</deviceDescription>
      <isZwiftClickSensor>true</isZwiftClickSensor>
      <virtShifterUsage>false</virtShifterUsage>
    </SpindoraDevice>
    <SpindoraDevice>
      <deviceType>TRAINER</deviceType>
      <deviceID>wahoo KICKR 1234 (DD:DD:DD:DD:DD:04)</deviceID>
      <deviceDescription>KICKR</deviceDescription>
      <hasTrainerServiceWahoo>true</hasTrainerServiceWahoo>
      <trainerVirtShifter>MEDIUM/10/4/100</trainerVirtShifter>
      <trainerSIMModeEmulation>true</trainerSIMModeEmulation>
    </SpindoraDevice>
    <SpindoraDevice>
      <deviceType>HRM</deviceType>
      <deviceID>ANT+ 31337</deviceID>
      <deviceDescription>Polar</deviceDescription>
    </SpindoraDevice>
  </SpindoraDeviceList>
</Spindora>
)";
  const QString in = write("Spindora.spcc", sample);
  TConfigList config;
  config.read(in);
  TManufacturerList makers;
  makers.readConfigValue(config.getStringValue("ManufacturerList", "", false));
  // The manufacturer list has to be in place before checkDeviceManufacturer(), which looks up the
  // device address in it. Here AA:BB:CC:DD:EE:01 belongs to another maker than its service flag
  // says.
  list.setManufacturerList(&makers);
  ASSERT_EQ(list.read(in, {}), "");
  EXPECT_TRUE(list.migrated());
  // True means that a device was changed. Its old service flag goes and hasTrainerServiceStandard
  // takes its place in the expected lines.
  EXPECT_TRUE(list.checkDeviceManufacturer());
  EXPECT_TRUE(log.has("Read KICKR: false/true"));
  EXPECT_TRUE(log.has("Switch device from Wahoo to Elite"));

  const QString out = dir.filePath("out.spcc");
  config.saveAs(out, &list, nullptr, TFormatSettings());
  // Unlike the input, the output has its devices sorted and its elements in the writer's order,
  // and it writes a maximum for each emulation flag that is set, even the default of 100.
  const QStringList expected{
      R"(<?xml version="1.0" ?>)",
      "<Spindora>",
      "  <SpindoraConfig>",
      R"(    <ConfigEntry key="ManufacturerList" value="AA:BB:CC:DD:EE:01|Elite"/>)",
      "  </SpindoraConfig>",
      "  <SpindoraDeviceList>",
      "    <SpindoraDevice>",
      "      <deviceType>HRM</deviceType>",
      "      <deviceID>ANT+ 31337</deviceID>",
      "      <deviceDescription>Polar</deviceDescription>",
      "    </SpindoraDevice>",
      "    <SpindoraDevice>",
      "      <deviceType>RPM</deviceType>",
      "      <deviceID>11:22:33:44:55:66</deviceID>",
      "      <deviceDescription>Click &#38; Go</deviceDescription>",
      "      <virtShifterUsage>false</virtShifterUsage>",
      "      <isZwiftClickSensor>true</isZwiftClickSensor>",
      "    </SpindoraDevice>",
      "    <SpindoraDevice>",
      "      <deviceType>POWER</deviceType>",
      "      <deviceID>AA:BB:CC:DD:EE:02</deviceID>",
      "      <deviceDescription>Assioma</deviceDescription>",
      "      <hasCPRPM>true</hasCPRPM>",
      "      <useFitnessMachine>true</useFitnessMachine>",
      "    </SpindoraDevice>",
      "    <SpindoraDevice>",
      "      <deviceType>TRAINER</deviceType>",
      "      <deviceID>AA:BB:CC:DD:EE:01</deviceID>",
      "      <deviceDescription>Direto</deviceDescription>",
      "      <hasTrainerServiceStandard>true</hasTrainerServiceStandard>",
      "      <trainerVirtShifter>HARD/18/8/120</trainerVirtShifter>",
      "    </SpindoraDevice>",
      "    <SpindoraDevice>",
      "      <deviceType>TRAINER</deviceType>",
      "      <deviceID>Neo 2T (CC:CC:CC:CC:CC:03)</deviceID>",
      "      <deviceDescription>Neo 2T</deviceDescription>",
      "      <hasTrainerServiceStandard>true</hasTrainerServiceStandard>",
      "      <trainerERGModeEmulation>true</trainerERGModeEmulation>",
      "      <trainerERGModeMax>600</trainerERGModeMax>",
      "    </SpindoraDevice>",
      "    <SpindoraDevice>",
      "      <deviceType>TRAINER</deviceType>",
      "      <deviceID>wahoo KICKR 1234 (DD:DD:DD:DD:DD:04)</deviceID>",
      "      <deviceDescription>KICKR</deviceDescription>",
      "      <hasTrainerServiceWahoo>true</hasTrainerServiceWahoo>",
      "      <trainerSIMModeEmulation>true</trainerSIMModeEmulation>",
      "      <trainerSIMModeMax>100</trainerSIMModeMax>",
      "      <trainerVirtShifter>MEDIUM/14/6/120</trainerVirtShifter>",
      "    </SpindoraDevice>",
      "  </SpindoraDeviceList>",
      "</Spindora>",
  };
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // The file starts with a UTF-8 byte-order mark and ends every line, the last one included, with
  // CR LF. Reading raw bytes keeps a text-mode conversion from hiding a difference.
  EXPECT_EQ(bytes, "\xEF\xBB\xBF" + expected.join("\r\n").toUtf8() + "\r\n");

  // Read again, the written section comes back unchanged and needs no save.
  TDeviceList again;
  again.setManufacturerList(&makers);
  ASSERT_EQ(again.read(out, {}), "");
  // Both checks have to report nothing to do. If a conversion applied again to its own output, the
  // file would be seen as changed at every start.
  EXPECT_FALSE(again.migrated());
  EXPECT_FALSE(again.checkDeviceManufacturer());
  QStringList lines;
  again.save(lines, TFormatSettings());
  // Index 5 is where the device section starts, after the five lines of header and configuration.
  // Leaving out these five and the closing root tag makes the length size() - 6.
  EXPECT_EQ(lines, expected.mid(5, expected.size() - 6));

  const QString xmllint = QStandardPaths::findExecutable("xmllint");
  // scripts/setup-deps.sh installs it; a missing checker fails the test.
  ASSERT_FALSE(xmllint.isEmpty()) << "xmllint is missing (package libxml2-utils)";
  // --noout suppresses the printed document, so the exit code alone tells whether a second parser
  // finds the file well formed.
  const TRun check = run(xmllint, {"--noout", out});
  EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
}

}  // namespace
