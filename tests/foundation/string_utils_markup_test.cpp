/*
 * Checks the string helpers for separated lists, XML and JSON escaping, simple XML reading and
 * printing, file names, validity checks, signatures and facts about the machine. Most tests
 * compare a table of inputs with exact results. Where a format is defined elsewhere, something
 * independent decides: xmllint reads the escaped XML, Qt's parser the JSON, and the signatures are
 * compared with RFC 2202 values. Escaping and decoding are also run one after the other, and
 * dropping forbidden characters must agree with that round trip.
 */
#include "foundation/string_utils.h"
#include "foundation/xml_characters.h"

#include "foundation/mlog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using S = TStringUtils;

// Decodes an XML text with xmllint, a parser we did not write.
QString textByXmllint(const QString& escaped, bool* ok) {
  QTemporaryDir dir;
  const QString path = dir.filePath("t.xml");
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  // The text goes in twice, as attribute value and as element content, because a parser treats
  // line breaks and tabs differently in the two places.
  file.write(("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r a=\"" + escaped + "\">" + escaped +
              "</r>")
                 .toUtf8());
  // Closing writes out what is still buffered, so xmllint sees the complete file.
  file.close();
  QProcess lint;
  // Joins the two decoded texts with a bar, the form the caller builds its expected text in.
  lint.start("xmllint", {"--xpath", "concat(string(/r/@a), '|', string(/r))", path});
  lint.waitForFinished(20000);
  *ok = lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0;
  QString text = QString::fromUtf8(lint.readAllStandardOutput());
  if (text.endsWith('\n')) text.chop(1);  // xmllint ends its output with a line break
  return text;
}

}  // namespace

TEST(StringListsTest, SeparatedLists) {
  struct Row {
    QString actual;
    QString expected;
  };
  // removePart compares whole items, so "b" leaves "ab,c" alone, and it removes one occurrence
  // only. replaceItem counts from zero and fills missing places with empty items: index 3 in "a/b"
  // gives "a/b//x". An empty text just becomes the new item, whatever the index.
  const std::vector<Row> rows = {
      {S::removePart("a,b,c", "b"), "a,c"},       {S::removePart("a,b,c", "a"), "b,c"},
      {S::removePart("a,b,c", "c"), "a,b"},       {S::removePart("a", "a"), ""},
      {S::removePart("ab,c", "b"), "ab,c"},       {S::removePart("a,b,b,c", "b"), "a,b,c"},
      {S::replaceItem("", "x", 2), "x"},          {S::replaceItem("a/b/c", "x", 1), "a/x/c"},
      {S::replaceItem("a/b", "x", 3), "a/b//x"},  {S::listToString({"a", "b"}, ";"), "a;b"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.actual, r.expected);
  // An empty item between separators is kept, yet an empty text gives an empty list and not a list
  // with one empty item.
  EXPECT_EQ(S::getTStringList("a;;b", ";"), QStringList({"a", "", "b"}));
  EXPECT_TRUE(S::getTStringList("", ";").isEmpty());
  // Positions count from one, so the last dot in "a.b.c" is at 4 and 0 is free to mean not found.
  EXPECT_EQ(S::rPos(".", "a.b.c"), 4);
  EXPECT_EQ(S::rPos(".", "abc"), 0);
  EXPECT_EQ(S::getSubstringCount("ab", "abcabab"), 3);
  // Matches do not overlap: after the first "aa" in "aaa" a single "a" is left. An empty search
  // text counts as 0.
  EXPECT_EQ(S::getSubstringCount("aa", "aaa"), 1);
  EXPECT_EQ(S::getSubstringCount("", "abc"), 0);
}

TEST(StringListsTest, ListSearches) {
  // The list entry may be shorter than the text: "ab" matches "abc". An empty entry matches an
  // empty text only, otherwise it would match everything.
  EXPECT_EQ(S::unsortedListIndex({"x", "ab"}, "abc"), 1);
  EXPECT_EQ(S::unsortedListIndex({"x", ""}, ""), 1);
  EXPECT_EQ(S::unsortedListIndex({"", "x"}, "abc"), -1);
  EXPECT_EQ(S::unsortedListIndex({}, "abc"), -1);
  QStringList list{"workout"};
  // "work" occurs in the entry "workout", so nothing is added and that entry's index comes back;
  // -1 below means that the text was new and has been appended.
  EXPECT_EQ(S::addNew(list, "work"), 0);
  EXPECT_EQ(list.size(), 1);
  EXPECT_EQ(S::addNew(list, "ride"), -1);
  // Only "new" is appended, as the other two are in the list already.
  EXPECT_EQ(S::addAllNew(list, "ride,new,workout", ","), 2);
  EXPECT_EQ(list, QStringList({"workout", "ride", "new"}));
  EXPECT_TRUE(S::listContains(list, "ride"));
  EXPECT_FALSE(S::listContains(list, "rid"));
  // The two helpers look in opposite directions: listContainsKey finds an entry inside the text,
  // listContainsString finds the text inside an entry. listContains above wants a whole entry.
  EXPECT_TRUE(S::listContainsKey({"rid"}, "a ride"));
  EXPECT_TRUE(S::listContainsString({"a ride"}, "rid"));
  EXPECT_EQ(S::indexOfSubstring(list, "ew"), 2);
  EXPECT_EQ(S::indexOfSubstring(list, "zz"), -1);
}

TEST(StringListsTest, ScoredPairsSortByScoreThenText) {
  TStringScoredPairList list;
  list.push_back(std::make_unique<TStringScoredPair>(2, "b"));
  list.push_back(std::make_unique<TStringScoredPair>(1, "z"));
  list.push_back(std::make_unique<TStringScoredPair>(2, "B"));
  list.sort();
  // The lower score comes first. The two pairs with score 2 are ordered by their text, where the
  // capital "B" sorts before "b".
  EXPECT_EQ(list[0]->val, "z");
  EXPECT_EQ(list[1]->val, "B");
  EXPECT_EQ(list[2]->val, "b");
  EXPECT_TRUE(list.containsValue("B"));
  EXPECT_FALSE(list.containsValue("Z"));
}

TEST(MarkupTextTest, XmlEscapingExamplesAndRoundTrips) {
  EXPECT_EQ(S::replaceSpecialCharactersForXML(QString::fromUtf8("Müller & Söhne <1>")),
            "M&#252;ller &#38; S&#246;hne &#60;1&#62;");
  EXPECT_EQ(S::replaceSpecialCharactersForXML("&#38;"), "&#38;#38;");  // escaped once, no more
  EXPECT_EQ(S::replaceSpecialCharactersFromXML(QString::fromUtf8("&nbsp;&#228;")),
            QString::fromUtf8("&nbsp;ä"));
  EXPECT_EQ(S::replaceSpecialCharactersFromXML("&amp;#38;"), "&#38;");  // one pass only
  // This code lies above 0xFFFF and must become a surrogate pair, two QChars for one character.
  EXPECT_EQ(S::replaceSpecialCharactersFromXML("&#128512;"), QString::fromUtf8("😀"));
  // A lone ampersand, a reference without digits and a hexadecimal reference are all left as
  // written.
  EXPECT_EQ(S::replaceSpecialCharactersFromXML("a & b &#; &#x41;"), "a & b &#; &#x41;");

  const QStringList texts = {
      QString::fromUtf8("Müller & Söhne <1>"),
      QString::fromUtf8("'quoted' \"double\" `grave` ´acute´ ·dot·"),
      QString::fromUtf8("ÄÖÜäöüß ²³ ÀÁÂàáâ ÈÉÊèéê"),
      QString::fromUtf8("Ça va? 東京 😀 &#38; &amp;"),
      QString::fromUtf8("line\r\nnext\ttab"),
  };
  for (const QString& text : texts) {
    const QString escaped = S::replaceSpecialCharactersForXML(text);
    EXPECT_EQ(S::replaceSpecialCharactersFromXML(escaped), text) << text.toStdString();
    bool ok = false;
    const QString parsed = textByXmllint(escaped, &ok);
    ASSERT_TRUE(ok) << escaped.toStdString();
    // Attribute values have their line breaks and tabs normalised by any parser.
    QString attr = text;
    // The pair CR LF is replaced first so that it ends as one space and not two: the last text
    // reads "line next tab" as an attribute.
    attr.replace("\r\n", "\n").replace('\r', '\n').replace('\n', ' ').replace('\t', ' ');
    QString element = text;
    // Element content keeps its tabs and line breaks; a parser only turns CR LF into LF.
    element.replace("\r\n", "\n");
    EXPECT_EQ(parsed, attr + "|" + element);
  }
}

// Every ASCII character, alone and between letters: the six XML and
// quoting characters become references, the control characters XML cannot
// hold are dropped, every other one (tab and line ends among them) stays.
TEST(MarkupTextTest, EveryAsciiCharacterEscapedOrKept) {
  for (char16_t c = 0; c < 0x80; ++c) {
    SCOPED_TRACE(int(c));
    QString expected = QString(QChar(c));
    // The reference uses the decimal code, so the ampersand, code 38, becomes "&#38;".
    if (QStringView(u"&'<>\"`").contains(QChar(c))) expected = QString("&#%1;").arg(int(c));
    else if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) expected.clear();
    EXPECT_EQ(S::replaceSpecialCharactersForXML(QString(QChar(c))), expected);
    // Shows that the neighbours survive when a character in the middle is replaced or dropped.
    EXPECT_EQ(S::replaceSpecialCharactersForXML("a" + QString(QChar(c)) + "b"), "a" + expected + "b");
  }
  EXPECT_EQ(S::replaceSpecialCharactersForXML(QString()), QString());
}

TEST(MarkupTextTest, ForbiddenControlCharactersAreDropped) {
  // Besides control characters this includes 0xFFFF and half of a surrogate pair, which XML does
  // not allow either.
  const QString text = QString("a") + QChar(0x01) + "b" + QChar(0x1F) + "c" + QChar(0xFFFF) + "d" +
                       QChar(0xD800) + "e";
  const QString escaped = S::replaceSpecialCharactersForXML(text);
  EXPECT_EQ(escaped, "abcde");
  bool ok = false;
  textByXmllint(escaped, &ok);
  EXPECT_TRUE(ok);
}

// The workout texts drop what XML cannot carry without escaping and
// decoding again: both ways must give the same text.
TEST(MarkupTextTest, DroppingForbiddenCharactersIsEscapingAndDecodingAgain) {
  // The pair is one valid character and must stay, while the same first half alone at the end of
  // the last text is dropped.
  const QString pair = QString(QChar(0xD83D)) + QChar(0xDE00);  // a paired surrogate
  const QString texts[] = {
      "",
      "plain words",
      "a & b < c > d \" e ' f `",
      "&amp; &#38; &#x41; &lt; stay as written",
      QString::fromUtf8("Grüße · ² é à ´"),
      QString("tab\tline\nreturn\r") + QChar(0x01) + QChar(0x1F) + "x",
      QString("lone ") + QChar(0xD800) + " and " + QChar(0xDC00) + " end" + QChar(0xFFFE),
      "smile " + pair + " " + QChar(0xD83D),
  };
  for (const QString& text : texts) {
    const QString roundTrip =
        S::replaceSpecialCharactersFromXML(S::replaceSpecialCharactersForXML(text));
    EXPECT_EQ(withoutCharactersForbiddenInXml(text), roundTrip) << text.toStdString();
  }
  // Text without a reference or forbidden character comes back as it is.
  const QString kept = "no references here";
  // Sharing the data proves that unchanged text is handed back without a copy.
  EXPECT_TRUE(S::replaceSpecialCharactersFromXML(kept).isSharedWith(kept));
  EXPECT_TRUE(withoutCharactersForbiddenInXml(kept).isSharedWith(kept));
}

TEST(MarkupTextTest, InvalidReferenceIsLoggedAndLeftAlone) {
  QTemporaryDir dir;
  const QString log = dir.filePath("20240101_0000_Spindora.log");
  // The decoder reports bad input through the logger, so the logger needs a file before the call.
  mlog::init(TAppFormats::myFormatSettings(), log, "1010", false);
  // The number is beyond the last Unicode character, 1114111. One such reference leaves the whole
  // text undecoded, even the valid "&#228;" after it.
  EXPECT_EQ(S::replaceSpecialCharactersFromXML("x &#99999999; &#228;"), "x &#99999999; &#228;");
  mlog::prepareFree();
  QFile file(log);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("-Error Invalid html x &#99999999; &#228;\r\n"));
}

TEST(MarkupTextTest, JsonEscapingGivesValidJson) {
  // Only the quotes are escaped. A backslash becomes a slash, and square and curly brackets become
  // round ones, so the original text cannot be restored from the result.
  EXPECT_EQ(S::replaceSpecialCharactersForJson("a\\b \"q\" [x] {y}"), "a/b \\\"q\\\" (x) (y)");
  const QStringList texts = {"plain", "tab\there", "cr\r\nlf", QString("bell") + QChar(7),
                             "quote \" and back\\slash", QString::fromUtf8("Über 😀")};
  for (const QString& text : texts) {
    const QString escaped = S::replaceSpecialCharactersForJson(text);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(("{\"v\":\"" + escaped + "\"}").toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << escaped.toStdString();
    // Of the replacements only the one for the backslash is repeated here, since none of these
    // texts has a bracket.
    QString expected = text;
    expected.replace('\\', '/');
    EXPECT_EQ(doc.object().value("v").toString(), expected);
  }
}

TEST(MarkupTextTest, SingleLineXmlReading) {
  EXPECT_EQ(S::getXMLValue("<a></a>"), "");
  EXPECT_EQ(S::getXMLValue("<a>12</a>"), "12");
  // The word "null" says that no value was found, which keeps a missing or unclosed element apart
  // from an empty one.
  EXPECT_EQ(S::getXMLValue("no tags"), "null");
  EXPECT_EQ(S::getXMLValue("<a>open"), "null");
  const QString line = " distance=\"12.5\" lat=\"50.1\" name=\"\" broken=\"x";
  EXPECT_EQ(S::getXMLAttr(line, "lat"), "50.1");
  EXPECT_EQ(S::getXMLAttr(line, "name"), "");
  EXPECT_EQ(S::getXMLAttr(line, "missing"), "null");
  EXPECT_EQ(S::getXMLAttr(line, "broken"), "null");
  // Attribute names are matched with their case, unlike the language codes below, where "FR" finds
  // fr.
  EXPECT_EQ(S::getXMLAttr(line, "Lat"), "null");
  EXPECT_EQ(S::getXMLLangAttr("<t de=\"Hallo\" fr=\"Salut\"/>", "FR"), "Salut");
  // A language that is missing falls back to English, then to German, and at last to "null".
  EXPECT_EQ(S::getXMLLangAttr("<t de=\"Hallo\" en=\"Hello\"/>", "IT"), "Hello");
  EXPECT_EQ(S::getXMLLangAttr("<t de=\"Hallo\"/>", "IT"), "Hallo");
  EXPECT_EQ(S::getXMLLangAttr("<t/>", "IT"), "null");
  // Repairs UTF-8 that was read one byte per character: the two bytes of "ü" had turned into "Ã¼".
  EXPECT_EQ(S::fixXMLContent(QString::fromUtf8("MÃ¼ller StraÃŸe")), QString::fromUtf8("Müller Straße"));
}

TEST(MarkupTextTest, PrettyPrinting) {
  QStringList lines{"<a><b x=\"1\"/><c>t</c></a>"};
  S::prettyXMLFull(lines);
  // Each level is indented by two spaces, and an element holding only text stays on one line.
  EXPECT_EQ(lines, QStringList({"<a>", "  <b x=\"1\"/>", "  <c>t</c>", "</a>"}));

  QStringList nested{"<r><s><e></e><f>1</f></s><g/></r>"};
  S::prettyXMLFull(nested);
  // An empty pair of tags stays together as well, and the closing tag goes back to the indentation
  // of its opening one.
  EXPECT_EQ(nested, QStringList({"<r>", "  <s>", "    <e></e>", "    <f>1</f>", "  </s>",
                                 "  <g/>", "</r>"}));
}

TEST(MarkupTextTest, WorkoutCompareNormalisation) {
  const QString a =
      "<x><version>1.2</version><name>My ride</name><code/><lastUpdate t=\"1\">2024</lastUpdate>"
      "<a>1;2</a></x>";
  // Differs from the first text in version, update time and separator, and has an empty plan where
  // the other has an empty code element. None of this may count as a difference.
  const QString b =
      "<x><version>1.3</version><name>My ride</name><lastUpdate t=\"2\">2025</lastUpdate>"
      "<a>1,2</a><plan></plan></x>";
  EXPECT_EQ(S::prepareForSptxCompare(a), S::prepareForSptxCompare(b));
  // The contents of version and lastUpdate, blanks and empty elements are gone, and the semicolon
  // has become a comma.
  EXPECT_EQ(S::prepareForSptxCompare(a), "<x><</version><name>Myride</name><</lastUpdate><a>1,2</a></x>");
  EXPECT_NE(S::prepareForSptxCompare("<name>A</name>"), S::prepareForSptxCompare("<name>B</name>"));
}

TEST(FileNameTest, TitlesAndStoredPaths) {
  // Blanks and the dot become underscores and the hyphen is dropped, which leaves two underscores
  // in a row before "Test".
  EXPECT_EQ(S::getStringForFilename("Ramp 1.5 - Test"), "Ramp_1_5__Test");
  EXPECT_EQ(S::getStringForFilename("Sweet Spot 2x20 (FTP)"), "Sweet_Spot_2x20_FTP");
  // This variant keeps dots and accented letters. The bar and comma become underscores; slashes,
  // the colon and the other marks disappear.
  EXPECT_EQ(S::getStringForFilenameX(QString::fromUtf8("a/b\\c:d|e,f?*<>\"#&’‘´é.x")),
            QString::fromUtf8("abcd_e_fé.x"));
  // The second argument lists the characters to keep.
  EXPECT_EQ(S::removeNotValidCharacters("a1-b2", "0123456789"), "12");

  const QString app = "/opt/spindora/";
  const QString data = "/home/r/Spindora/";
  const QString ext1 = "/opt/spindora/media/";
  EXPECT_EQ(S::getSaveFilename("/home/r/Spindora/workouts/a.sptx", app, data, "", ""),
            "{programData}\\workouts\\a.sptx");
  EXPECT_EQ(S::getSaveFilename("/opt/spindora/exercises/b.sptx", app, data, "", ""),
            "{appPath}\\exercises\\b.sptx");
  // The media folder lies inside the program folder, yet the result is {programData}: the extra
  // folder takes precedence over the program path.
  EXPECT_EQ(S::getSaveFilename("/opt/spindora/media/v.mp4", app, data, ext1, ""),
            "{programData}\\v.mp4");
  // A path outside the known folders keeps its full length. A bare ampersand is escaped but an
  // existing reference is not escaped again, unlike in replaceSpecialCharactersForXML.
  EXPECT_EQ(S::getSaveFilename("/mnt/x/M&#252;ller & Co.gpx", app, data, "", ""),
            "\\mnt\\x\\M&#252;ller &#38; Co.gpx");
}

TEST(ChecksTest, EmailAddresses) {
  struct Row {
    const char* address;
    bool valid;
  };
  const std::vector<Row> rows = {
      {"  Rider.One@Example.COM ", true}, {"a@bc.de", true},       {"a..b@example.com", false},
      {"@example.com", false},            {"noat.example.com", false}, {"a@b.com", false},
      {"a@example.c", false},             {"-a@example.com", false},   {"a(b@example.com", false},
      {"a@exa_mple.com", false},          {"a@b@example.com", false},  {"x+tag@sub.example.org", true},
  };
  for (const Row& r : rows) EXPECT_EQ(S::isValidEmailAddress(r.address), r.valid) << r.address;
}

TEST(ChecksTest, KeysAndTypes) {
  EXPECT_TRUE(S::checkForLowercaseUppercaseNumber("Abc1"));
  // Blanks, underscores and round brackets are allowed beside the required lower-case letter,
  // capital and digit; the exclamation mark below is not.
  EXPECT_TRUE(S::checkForLowercaseUppercaseNumber("Ab c1_(x)"));
  EXPECT_FALSE(S::checkForLowercaseUppercaseNumber("Abc1!"));
  EXPECT_FALSE(S::checkForLowercaseUppercaseNumber("abcd1"));
  EXPECT_FALSE(S::checkForLowercaseUppercaseNumber(""));
  EXPECT_TRUE(S::isBike("MTB"));
  EXPECT_TRUE(S::isBike("Triathlon"));
  EXPECT_FALSE(S::isBike("run"));
}

TEST(ChecksTest, RandomTextsUseTheirWholeAlphabet) {
  const QString verifierChars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
  QSet<QChar> seen;
  // 400 texts of 50 characters make 20000 draws from 66 characters, about 300 for each, so one
  // that never turns up points to a wrong range and not to bad luck.
  for (int i = 0; i < 400; ++i) {
    const QString v = S::getRandomCodeVerifier(50);
    ASSERT_EQ(v.size(), 50);
    for (QChar c : v) {
      ASSERT_TRUE(verifierChars.contains(c));
      seen.insert(c);
    }
  }
  EXPECT_EQ(seen.size(), verifierChars.size());
  const QString r = S::getRandomString(40);
  EXPECT_EQ(r.size(), 40);
  EXPECT_TRUE(QRegularExpression("^[0-9a-z]{40}$").match(r).hasMatch());
  EXPECT_NE(S::getRandomString(40), r);
}

TEST(ChecksTest, HmacSha1AgainstRfc2202) {
  struct Row {
    QString key;
    QString data;
    const char* hex;
  };
  const std::vector<Row> rows = {
      {QString(20, QChar(0x0b)), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {QString(20, QChar(0x0c)), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
  };
  for (const Row& r : rows) {
    // The data comes first and the key second, the reverse of the order in Row.
    const QString signature = S::generateSignature(r.data, r.key);
    // SHA-1 gives 20 bytes, which are 28 characters in Base64.
    EXPECT_EQ(signature.size(), 28);
    EXPECT_EQ(QByteArray::fromBase64(signature.toLatin1()).toHex(), QByteArray(r.hex));
  }
  EXPECT_EQ(S::BytesToString(QByteArray::fromHex("0a1bff")), "0A 1B FF");
  EXPECT_EQ(S::BytesToString({}), "");
  EXPECT_EQ(S::byteDynArrayToString("Man"), "TWFu");
}

// The machine's address as Qt Network's interface list gives it: the
// first IPv4 address, not a loopback one, of an interface that is up.
TEST(SystemInfoTest, LocalAddressIsWhatQtNetworkFinds) {
  // Stays empty on a machine without a suitable interface, and the helper must then return empty
  // text too.
  QString expected;
  for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
    const auto flags = iface.flags();
    if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack)) continue;
    for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
      const QHostAddress ip = entry.ip();
      if (expected.isEmpty() && ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback())
        expected = ip.toString();
    }
  }
  EXPECT_EQ(S::getLocalIPAddress(), expected);
}

TEST(SystemInfoTest, MachineFacts) {
  EXPECT_FALSE(S::getComputerName().isEmpty());
  EXPECT_EQ(S::getCountryCode(QLocale(QLocale::German, QLocale::Austria)), "AT");
  EXPECT_EQ(S::getCountryCode(QLocale(QLocale::English, QLocale::UnitedStates)), "US");
  EXPECT_EQ(S::getWindowsBuild(), "");
  EXPECT_NE(S::getLocalIPAddress(), "127.0.0.1");
  EXPECT_GE(S::getNumberOfThreads(), 1);
  EXPECT_EQ(S::OSArchitectureToStr(S::arARM64), "ARM64");
  EXPECT_EQ(S::OSArchitectureToStr(9), "Unkown OS Architecture");
  EXPECT_EQ(S::OSPlatformToStr(S::pfLinux), "Linux");
  EXPECT_EQ(S::OSPlatformToStr(-1), "Unknown OS Platform");
  EXPECT_TRUE(S::isDarkmodeOn("Dark"));
  EXPECT_FALSE(S::isDarkmodeOn("LIGHT"));
  EXPECT_FALSE(S::isDarkmodeOn(""));
  EXPECT_FALSE(S::getSlowHardware());
  EXPECT_EQ(S::getLineFeed(), "\r\n");
  struct Row {
    const char* model;
    bool slow;
  };
  // The model number is compared as a number: as text, "10" would sort before "6" and make
  // iPhone10,1 slow. A name without a number or without the comma counts as not slow.
  for (const Row& r : std::vector<Row>{{"iPad5,3", true},  {"iPad7,1", false}, {"iPhone6,2", true},
                                       {"iPhone10,1", false}, {"iPadX,1", false}, {"iPad5", false},
                                       {"Pixel 7", false}})
    EXPECT_EQ(S::isSlowHardwareModel(r.model), r.slow) << r.model;
}
