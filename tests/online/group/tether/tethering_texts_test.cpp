// The message texts are wire rules shared with the companion: every case
// here is a byte-exact expectation, the peers' quirks included.
#include "foundation/convert_error.h"
#include "online/group/tether/tethering_texts.h"

#include <gtest/gtest.h>

namespace {

struct TSplitCase {
  QString text;
  QStringList pieces;
};

TEST(TetheringTextsTest, SplitEscapedFollowsTheWireRule) {
  const TSplitCase cases[] = {
      {"A||B", {"A", "", "B"}},
      {"A|B|", {"A", "B"}},
      {"|A|B", {"|A", "B"}},
      {"A\\|B", {"A|B"}},
      {"", {}},
      {"|", {"|"}},
      {"A", {"A"}},
      // A field ending in a backslash glues itself to the next one.
      {"A\\|B|C", {"A|B", "C"}},
  };
  for (const TSplitCase& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(SplitEscaped(c.text, u'|'), c.pieces);
  }
}

TEST(TetheringTextsTest, JoinEscapedEscapesOnlyTheSeparator) {
  EXPECT_EQ(JoinEscaped(u'|', {}), "");
  EXPECT_EQ(JoinEscaped(u'|', {"a|b", "c\\d", ""}), "a\\|b|c\\d|");
  EXPECT_EQ(SplitEscaped(JoinEscaped(u'|', {"a|b", "c"}), u'|'), QStringList({"a|b", "c"}));
}

// Texts as the two managers write them, from the manager channel's
// examples (the identifier stands in for a real one).
TEST(TetheringTextsTest, ManagerCommandsHaveTheirGoldenTexts) {
  const QString id = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
  struct TGolden {
    TTetheringManagerCommand command;
    QString text;
  };
  const TGolden golden[] = {
      {FillManagerCommand("TetheringDiscoverProfiles", "192.168.1.20$2020", 2, {}),
       "TetheringDiscoverProfiles|192.168.1.20$2020|2~"},
      {FillManagerCommand("TetheringNewManager", "EMPTYTOKEN$2020", 1,
                          {id, "FMXManager", "Spindora_TetheringManager", "2020"}),
       "TetheringNewManager|EMPTYTOKEN$2020|1|" + id + "|FMXManager|Spindora_TetheringManager|2020~"},
      {FillManagerCommand("TetheringDiscoverManagers", "192.168.1.20$2020", 1, {"2020"}),
       "TetheringDiscoverManagers|192.168.1.20$2020|1|2020~"},
      {FillManagerCommand("TetheringDiscoverManagers", "192.168.1.20$2020", 1,
                          {"2020", "Spindora_TetheringAppProfile", "EMPTYTOKEN"}),
       "TetheringDiscoverManagers|192.168.1.20$2020|1|2020|Spindora_TetheringAppProfile|EMPTYTOKEN~"},
      {FillManagerCommand("TetheringShutdown", "192.168.1.20$2020", 1, {id}),
       "TetheringShutdown|192.168.1.20$2020|1|" + id + "~"},
      // "~" inside the text is escaped; "|" inside a parameter too.
      {FillManagerCommand("A~B", "h$1", 1, {"x|y"}), "A\\~B|h$1|1|x\\|y~"},
  };
  for (const TGolden& g : golden) {
    SCOPED_TRACE(g.text.toStdString());
    EXPECT_EQ(ManagerCommandToText(g.command), g.text);
  }
}

// What the reader gets: the received text is cut at "~" first (which also
// removes "\~"), then parsed.
TTetheringManagerCommand readBack(const TTetheringManagerCommand& command) {
  const QStringList received = SplitEscaped(ManagerCommandToText(command), u'~');
  return received.isEmpty() ? TTetheringManagerCommand{} : ParseManagerCommand(received.first());
}

TEST(TetheringTextsTest, ManagerCommandsReadBackWithTheirQuirks) {
  const TTetheringManagerCommand plain =
      readBack(FillManagerCommand("TetheringRequestPair", "10.0.0.2$2021", 1, {"a", "b~c", "d|e"}));
  ASSERT_TRUE(plain.ValidCommand);
  EXPECT_EQ(plain.CommandText, "TetheringRequestPair");
  EXPECT_EQ(plain.ConnectionString, "10.0.0.2$2021");
  EXPECT_EQ(plain.Version, 1);
  EXPECT_EQ(plain.Params, QStringList({"a", "b~c", "d|e"}));

  // An empty last parameter is lost.
  EXPECT_EQ(readBack(FillManagerCommand("C", "h$1", 1, {"a", ""})).Params, QStringList({"a"}));
  // Parameters are unescaped twice: backslash + "|" comes back as "|".
  EXPECT_EQ(readBack(FillManagerCommand("C", "h$1", 1, {"x\\|y"})).Params, QStringList({"x|y"}));
  // An empty command text merges with the connection string: one field less.
  const TTetheringManagerCommand merged = readBack(FillManagerCommand("", "h$1", 1, {"7", "x"}));
  ASSERT_TRUE(merged.ValidCommand);
  EXPECT_EQ(merged.CommandText, "|h$1");
  EXPECT_EQ(merged.ConnectionString, "1");
  EXPECT_EQ(merged.Version, 7);
  EXPECT_EQ(merged.Params, QStringList({"x"}));
}

TEST(TetheringTextsTest, UnreadableManagerCommandsAreNotValid) {
  for (const QString& text : {QString(), QString("OnlyTwo|fields"), QString("C|h$1|x|p"),
                              QString("C|h$1|")}) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_FALSE(ParseManagerCommand(text).ValidCommand);
  }
  EXPECT_TRUE(ParseManagerCommand("C|h$1|-3").ValidCommand);
  EXPECT_EQ(ParseManagerCommand("C|h$1|-3").Version, -3);
}

TTetheringProfileInfo appProfile() {
  TTetheringProfileInfo info;
  info.ManagerIdentifier = "{M}";
  info.ProfileIdentifier = "{P}";
  info.ProfileText = "Spindora_TetheringAppProfile";
  info.ProfileGroup = "Spindora_TetheringAppProfile";
  info.ProfileType = "APPLICATION";
  info.ProfileVersion = 1;
  info.AllowedConnections = {{"TCP", "Network", "192.168.1.20$2040"}};
  return info;
}

TEST(TetheringTextsTest, ProfileInfoHasItsTextForm) {
  const TTetheringProfileInfo info = appProfile();
  const QString text = ProfileInfoToText(info);
  EXPECT_EQ(text,
            "{M}|{P}|Spindora_TetheringAppProfile|Spindora_TetheringAppProfile|APPLICATION|1|"
            "TCP,Network,192.168.1.20$2040;");
  // The final ";" reads back as a second, empty entry.
  TTetheringProfileInfo expected = info;
  expected.AllowedConnections << TTetheringAllowedConnection{};
  EXPECT_EQ(ProfileInfoFromText(text), expected);
}

TEST(TetheringTextsTest, AllowedConnectionsReadBackPieceByPiece) {
  EXPECT_EQ(AllowedConnectionsToText({}), "");
  EXPECT_TRUE(AllowedConnectionsFromText("").isEmpty());
  const TTetheringAllowedConnections read =
      AllowedConnectionsFromText("TCP,Network,a$1;broken;TCP,Bluetooth,b$2");
  ASSERT_EQ(read.size(), 3);
  EXPECT_EQ(read[0], (TTetheringAllowedConnection{"TCP", "Network", "a$1"}));
  EXPECT_EQ(read[1], TTetheringAllowedConnection{});
  EXPECT_EQ(read[2], (TTetheringAllowedConnection{"TCP", "Bluetooth", "b$2"}));
}

TEST(TetheringTextsTest, ProfileInfoWithWrongFieldsIsEmptyOrRaises) {
  EXPECT_EQ(ProfileInfoFromText("a|b|c|d|e|1"), TTetheringProfileInfo{});
  EXPECT_EQ(ProfileInfoFromText("a|b|c|d|e|1|x;|extra"), TTetheringProfileInfo{});
  EXPECT_THROW(ProfileInfoFromText("a|b|c|d|e|one|x"), EConvertError);
}

TEST(TetheringTextsTest, ProfileListsKeepTheirProfiles) {
  // No profile at all: the bare end marker.
  EXPECT_EQ(ProfileListToText({}), "TetheringEndProfiles");
  EXPECT_TRUE(ProfileListTexts("TetheringEndProfiles").isEmpty());
  TTetheringProfileInfo second = appProfile();
  second.ProfileIdentifier = "{Q}";
  const QStringList texts{ProfileInfoToText(appProfile()), ProfileInfoToText(second)};
  EXPECT_EQ(ProfileListTexts(ProfileListToText(texts)), texts);

  // Carried as a manager-command parameter, the list survives as long as
  // no profile field holds "|".
  const TTetheringManagerCommand answer = readBack(FillManagerCommand(
      "TetheringBeginProfiles", "h$2020", 1, {ProfileListToText(texts)}));
  ASSERT_EQ(answer.Params.size(), 1);
  EXPECT_EQ(ProfileListTexts(answer.Params[0]), texts);
  TTetheringProfileInfo piped = appProfile();
  piped.ProfileText = "a|b";
  const TTetheringManagerCommand lossy = readBack(FillManagerCommand(
      "TetheringBeginProfiles", "h$2020", 1, {ProfileListToText({ProfileInfoToText(piped)})}));
  EXPECT_EQ(ProfileInfoFromText(ProfileListTexts(lossy.Params[0]).value(0)), TTetheringProfileInfo{});
}

TEST(TetheringTextsTest, ProtocolCommandsHaveTheirTexts) {
  EXPECT_EQ(CommandToText(TTetheringCommand("SUB_RESOUR", 1, nullptr, {"Status", "1", "{C3}"})),
            "SUB_RESOUR$1$Status#1#{C3}");
  EXPECT_EQ(CommandToBytes(TTetheringCommand("SUB_RESOUR", 1, nullptr, {"Status", "1", "{C3}"})),
            QByteArray("SUB_RESOUR$1$Status#1#{C3}"));
  // No parameter and one empty parameter give the same text.
  EXPECT_EQ(CommandToText(TTetheringCommand("CMD", 1)), "CMD$1$");
  EXPECT_EQ(CommandToText(TTetheringCommand("CMD", 1, nullptr, {""})), "CMD$1$");
  // Separators inside parameters are escaped at both levels.
  const TTetheringCommand tricky("SND_STRING", 2, nullptr, {"a#b", "c$d", "é"});
  const TTetheringCommand back = CommandFromBytes(CommandToBytes(tricky));
  EXPECT_EQ(back.FCommand, "SND_STRING");
  EXPECT_EQ(back.FVersion, 2);
  EXPECT_EQ(back.FParameters, tricky.FParameters);
}

TEST(TetheringTextsTest, ProtocolCommandsReadBack) {
  struct TCase {
    QByteArray bytes;
    QString command;
    int version;
    QStringList params;
  };
  const TCase cases[] = {
      {"CMD$1$", "CMD", 1, {}},
      {"CMD", "CMD", 42, {}},  // the version stays as the caller set it
      {"", "", 42, {}},
      {"SUB_RESOUR$1$Status#1#{C3}", "SUB_RESOUR", 1, {"Status", "1", "{C3}"}},
      {"X$3$a$b", "X", 3, {}},  // four pieces: no parameters
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.bytes.toStdString());
    const TTetheringCommand command = CommandFromBytes(c.bytes, 42);
    EXPECT_EQ(command.FCommand, c.command);
    EXPECT_EQ(command.FVersion, c.version);
    EXPECT_EQ(command.FParameters, c.params);
    EXPECT_EQ(command.FData, nullptr);
  }
  EXPECT_THROW(CommandFromBytes("CMD$one$"), EConvertError);
}

TEST(TetheringTextsTest, OnlyTheTypedConstructorsSetTheType) {
  EXPECT_EQ(TTetheringCommand("A", 1).FCommandType, TTetheringCommandType::Command);
  EXPECT_EQ(TTetheringCommand(TTetheringCommandType::SendString, "A", 1, {"x"}).FCommandType,
            TTetheringCommandType::SendString);
}

}  // namespace
