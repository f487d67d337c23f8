/*
 * Exercises the XML wrapper from two sides: what a document answers once loaded, and what a load
 * does with its bytes. A TXMLUtils loads bytes, a file or a stream and hands out its root node, on
 * which children and attributes are looked up as text, numbers, flags and dates. A property index
 * built over the same node is held against the node's own answers, so the node mostly serves as
 * the expected value. Later tests cover encodings, error messages, the document surviving a failed
 * load and nodes outliving their TXMLUtils.
 */
#include "foundation/xml_utils.h"

#include "foundation/convert_error.h"

#include "test_paths.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Gives the raw UTF-16 bytes in the machine's own order, so the result is little-endian only on a
// little-endian host. QString::size() counts 16-bit units, hence the times two. The explicit
// length is needed because every ASCII character has a zero byte that would end a C string. No
// byte-order mark is added; the caller puts it in front.
QByteArray utf16le(const QString& text) {
  return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// The tests on the fixture depend on details here. The line break and two blanks before Name are
// the root's first child, item and ITEM differ only in case, and empty, badInt and flagD are
// present but hold no usable value, so that "absent" and "bad" can be told apart.
const QByteArray kDoc =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SpindoraConfig version=\"3\" ratio=\"1.25\" bad=\"x1\">\n"
    "  <Name>Rider &amp; Co</Name>\n"
    "  <item>a</item><ITEM>b</ITEM>\n"
    "  <count>42</count>\n"
    "  <empty></empty>\n"
    "  <badInt>4x</badInt>\n"
    "  <weight>71.5</weight>\n"
    "  <flagA>True</flagA><flagB>1</flagB><flagC>yes</flagC><flagD/>\n"
    "  <when>2024-05-01 09:42:07.316</when>\n"
    "  <day>2024-05-01</day>\n"
    "  <nested><inner>deep</inner></nested>\n"
    "</SpindoraConfig>\n";

// Loads kDoc anew for each test. The root pointer comes from xml and is released by no test, so it
// is used only while xml lives. The fatal check in SetUp keeps a test body from running with a
// null root.
class XmlUtilsTest : public testing::Test {
protected:
  void SetUp() override {
    xml.LoadFromBytes(kDoc);
    root = xml.DocumentElement();
    ASSERT_NE(root, nullptr);
  }
  TXMLUtils xml;
  TMyXMLNode* root = nullptr;
  const TFormatSettings& fs = TAppFormats::myFormatSettings();
};

}  // namespace

TEST_F(XmlUtilsTest, ChildLookUpIgnoresCaseWhilePropertiesAndAttributesDoNot) {
  EXPECT_EQ(root->getName(), "SpindoraConfig");
  EXPECT_TRUE(root->hasNode("NAME"));
  // Both item and ITEM match, in document order: "a" first, then "b".
  const auto items = root->findNodes("Item");
  ASSERT_EQ(items->count(), 2);
  EXPECT_EQ((*items)[0]->getText(), "a");
  EXPECT_EQ((*items)[1]->getText(), "b");
  ASSERT_NE(root->findNode("COUNT"), nullptr);
  EXPECT_EQ(root->findNode("missing"), nullptr);
  EXPECT_TRUE(root->findNodes("missing")->empty());

  // From here on the names must match exactly. The value also shows that &amp;amp; has been
  // resolved to a plain ampersand.
  EXPECT_EQ(root->findStringProperty("Name", "def"), "Rider & Co");
  EXPECT_EQ(root->findStringProperty("name", "def"), "def");
  // The document has count with 42, but "Count" is another name to a property read, so the default
  // comes back and no error is raised.
  EXPECT_EQ(root->findIntProperty("Count", -1), -1);
  EXPECT_TRUE(root->hasAttribute("version"));
  EXPECT_FALSE(root->hasAttribute("Version"));
  EXPECT_EQ(root->findStringAttr("Version", "none"), "none");
  EXPECT_EQ(root->findIntAttr("version", 0), 3);
  EXPECT_DOUBLE_EQ(root->findDoubleAttr("ratio", 0, fs), 1.25);
  // The static text helper is exact too: it gives an empty text for "NAME", although hasNode finds
  // that same child above.
  EXPECT_EQ(TXMLUtils::getTextForNode(*root, "NAME"), "");
}

// Attributes are found by their exact names, short or long, ASCII or not;
// a name cut short by a NUL character finds what its first part names, as
// the C string the parser looks it up by.
TEST(XmlAttributeTest, NamesOfEveryKindAreLookedUpExactly) {
  // Forty characters, so that a long name is covered as well; with one more "n" in the table below
  // it must miss, which rules out a match on the common start.
  const QString longName(40, QLatin1Char('n'));
  TXMLUtils xml;
  xml.LoadFromBytes(QString("<r lat=\"46.5\" %1=\"long\" h\u00f6he=\"7\" \u00e9l\u00e9vation31234567890123456789012=\"8\"/>")
                        .arg(longName)
                        .toUtf8());
  const TMyXMLNode& root = *xml.DocumentElement();
  // An empty value stands for "no such attribute". That works only because none of the attributes
  // in the document is empty; an empty one added here would need a flag of its own.
  const struct {
    QString name;
    QString value;
  } cases[] = {{"lat", "46.5"},       {"LAT", ""},       {longName, "long"},
               {longName + "n", ""}, {"h\u00f6he", "7"}, {"h\u00d6he", ""},
               {"\u00e9l\u00e9vation31234567890123456789012", "8"},
               {QString("lat") + QChar(0) + "x", "46.5"}, {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(root.hasAttribute(c.name), !c.value.isEmpty());
    EXPECT_EQ(root.findStringAttr(c.name, ""), c.value);
  }
}

// The index answers as the node's own look-ups: exact names, ASCII or not,
// the first match, the default only for an absent child.
TEST(XmlPropertyIndexTest, AnswersAsTheNodeDoes) {
  TXMLUtils xml;
  // The children are chosen to be confusable: name comes twice with different texts, Gr is the
  // start of Größe, ab and ba have the same letters and length, and blank is present without text.
  xml.LoadFromBytes(QString::fromUtf8("<r><name>a</name><name>b</name><Größe>7</Größe>"
                                      "<Gr>1</Gr><x\u00e9>no</x\u00e9><flag>TRUE</flag>"
                                      "<ab>x</ab><ba>y</ba><blank></blank></r>")
                        .toUtf8());
  const TMyXMLNode& root = *xml.DocumentElement();
  const TXMLPropertyIndex index(root);
  const QString names[] = {"name",  "Name", QString::fromUtf8("Größe"), "Gr", "Grö",
                           QString::fromUtf8("xé"), "flag", "ab", "ba", "b", "blank",
                           "missing", ""};
  // The node's answers are the expected ones. "Name" misses by case, "Grö" is only the start of a
  // name, and "b" occurs as a text but not as a child.
  for (const QString& name : names) {
    EXPECT_EQ(index.findStringProperty(name, "def"), root.findStringProperty(name, "def"))
        << name.toStdString();
    // With true as the default an absent child shows: "missing" gives true, while a present child
    // whose text is no flag, such as blank, gives false.
    EXPECT_EQ(index.findBooleanProperty(name, true), root.findBooleanProperty(name, true))
        << name.toStdString();
  }
  // Just names with a numeric text or no child at all, since a text such as "a" would raise a
  // conversion error instead of giving a number to compare.
  for (const QString& name : {QString::fromUtf8("Größe"), QString("Gr"), QString("missing")}) {
    EXPECT_EQ(index.findIntProperty(name, -5), root.findIntProperty(name, -5)) << name.toStdString();
    EXPECT_EQ(index.findDoubleProperty(name, -5.5, TAppFormats::myFormatSettings()),
              root.findDoubleProperty(name, -5.5, TAppFormats::myFormatSettings()))
        << name.toStdString();
  }
  EXPECT_EQ(index.findStringProperty("name", "def"), "a");
  EXPECT_EQ(index.findIntProperty(QString::fromUtf8("Größe"), 0), 7);
  // Case-insensitive child look-ups, ASCII or not.
  EXPECT_EQ(root.findNodes("NAME")->count(), 2);
  // Only the letters that differ in case are folded; the ß is the same in both spellings. "GRÖS"
  // below is one letter shorter than the child's name and must miss.
  EXPECT_NE(root.findNode(QString::fromUtf8("GRÖßE")), nullptr);
  EXPECT_EQ(root.findNode(QString::fromUtf8("GRÖS")), nullptr);
  // Names that share a start but not their length, and the Kelvin sign,
  // which folds to an ASCII "k" of the same length.
  EXPECT_EQ(root.findNodes("NAM")->count(), 0);
  EXPECT_EQ(root.findNodes("names")->count(), 0);
  // "a" is the text of the first name and the start of ab, but no child has that name.
  EXPECT_EQ(root.findNode("A"), nullptr);
  TXMLUtils kelvin;
  kelvin.LoadFromBytes("<r>\n  <key>1</key>\n  <keys>2</keys>\n</r>");
  // The expected count is taken from Qt's own comparison: 1 if it folds the Kelvin sign to "k",
  // otherwise 0. The child keys must not be counted in either case, as it is one letter longer.
  EXPECT_EQ(kelvin.DocumentElement()->findNodes(QString::fromUtf8("\u212Aey"))->count(),
            QString::fromUtf8("\u212Aey").compare(QLatin1String("key"), Qt::CaseInsensitive) == 0 ? 1 : 0);
  EXPECT_EQ(kelvin.DocumentElement()->findNodes("KEY")->count(), 1);
}

// The index's presence check ignores case as the node's does, over names
// shorter, as long as and longer than the one asked for, ASCII or not (a
// long s and a Kelvin sign fold to ASCII letters), whitespace, comments and
// texts between them, and children beyond those kept in place; an index
// filled child by child answers for the children it was given.
TEST(XmlPropertyIndexTest, HasNodeIgnoresCaseAsTheNodeDoes) {
  // The comment holds "smo2" and the loose text holds "text", both of which are asked for below.
  // Neither is an element, so the comment must not satisfy a look-up and "text" must not be found
  // at all.
  QString text = "<r>\n  <!-- smo2 -->\n  <BPM>1</BPM>\n  text <bpms>2</bpms>\n";
  text += QString::fromUtf8("  <\u017Fmo2>3</\u017Fmo2> <\u212Aey>4</\u212Aey> <w\u00e4tt>5</w\u00e4tt>\n");
  // Forty more children and LateOne after them put the last names well behind the first ones, so
  // that the index's later storage is searched as well.
  for (int i = 0; i < 40; ++i) text += QString("<c%1/>").arg(i);
  text += "<LateOne/></r>";
  TXMLUtils xml;
  xml.LoadFromBytes(text.toUtf8());
  const TMyXMLNode& root = *xml.DocumentElement();
  const TXMLPropertyIndex index(root);
  // This index starts empty and is filled by hand, against the other one that reads the whole
  // node.
  TXMLPropertyIndex firstFour;
  int given = 0;
  // The element test comes first in the condition, so texts and comments do not use up the count.
  // The four children added are BPM, bpms and the two with the long s and the Kelvin sign; wätt is
  // the fifth and stays out.
  for (TXMLNodeView child = TXMLNodeView(root).firstChild(); child; child = child.nextSibling())
    if (child.isElement() && given++ < 4) firstFour.add(child);
  // Near misses stand beside the hits: "bp" and "bpmss" around bpm and bpms, "wtt" and "watt"
  // beside wätt, "late" as the start of LateOne.
  for (const char* name : {"bpm", "Bpm", "bp", "bpmss", "bpms", "smo2", "SMO2", "smo", "key", "KEY",
                           "wtt", "watt", "c39", "C0", "lateone", "late", "text", "missing"}) {
    SCOPED_TRACE(name);
    const QLatin1StringView wanted(name);
    EXPECT_EQ(index.hasNode(wanted), root.hasNode(QString(wanted)));
  }
  // Found by folding the long s of the third child. Next, c0 is the sixth child element and was
  // never given to this index, so it must be unknown although the node has it.
  EXPECT_TRUE(firstFour.hasNode(QLatin1StringView("SMO2")));
  EXPECT_FALSE(firstFour.hasNode(QLatin1StringView("c0")));
  // Property reads stay exact here: "bpms" and "BPM" are spelled as in the document. One name is
  // passed as UTF-16 and the other as Latin-1, so both argument types are covered.
  EXPECT_EQ(firstFour.findIntProperty(u"bpms", -1), 2);
  EXPECT_EQ(firstFour.findIntProperty(QLatin1StringView("BPM"), -1), 1);
}

// A node with more children than the index keeps in itself: the later ones
// are found too, and the first of two equal names wins across that border.
TEST(XmlPropertyIndexTest, FindsChildrenBeyondThoseKeptInPlace) {
  QString text = "<r>";
  // arg() replaces every %1 at once, so c7 becomes an element c7 with the text 7, and a wrong hit
  // shows in its value.
  for (int i = 0; i < 40; ++i) text += QString("<c%1>%1</c%1>").arg(i);
  text += QString::fromUtf8("<dup>early</dup><late>TRUE</late><Größe>9</Größe><dup>x</dup>"
                            "<c3>again</c3></r>");
  TXMLUtils xml;
  xml.LoadFromBytes(text.toUtf8());
  const TMyXMLNode& root = *xml.DocumentElement();
  const TXMLPropertyIndex index(root);
  // "c40" is one past the last numbered child, so it has to give the default like "missing".
  QStringList names{"dup", "late", QString::fromUtf8("Größe"), "missing", "c40"};
  for (int i = 0; i < 40; ++i) names << QString("c%1").arg(i);
  for (const QString& name : names) {
    EXPECT_EQ(index.findStringProperty(name, "def"), root.findStringProperty(name, "def"))
        << name.toStdString();
    // Their texts, "early" and "TRUE", would raise a conversion error. c3 can stay in the loop
    // because its first text is 3; reading the second one, "again", as a number would raise.
    if (name == "dup" || name == "late") continue;  // no numbers
    EXPECT_EQ(index.findIntProperty(name, -5), root.findIntProperty(name, -5)) << name.toStdString();
  }
  // Both dup elements come after the forty numbered ones, so here the first of two late children
  // wins.
  EXPECT_EQ(index.findStringProperty("dup", ""), "early");
  // The first c3 is the fourth child and the second the forty-fifth, so this pair lies on both
  // sides of the border.
  EXPECT_EQ(index.findStringProperty("c3", ""), "3");
  EXPECT_EQ(index.findIntProperty("c39", 0), 39);
  EXPECT_EQ(index.findIntProperty(QString::fromUtf8("Größe"), 0), 9);
  EXPECT_TRUE(index.findBooleanProperty("late", false));
}

// The index reads a flag as the node does, whatever shape its text has:
// split by a comment, in a CDATA section, written as references; an element
// inside raises for both.
TEST(XmlPropertyIndexTest, ReadsFlagsAsTheNodeDoes) {
  // Takes the index and the node alike, as both have findBooleanProperty. Only EXMLError becomes
  // nullopt; another exception would leave the lambda and fail the test.
  const auto flag = [](const auto& node, bool byDefault) -> std::optional<bool> {
    try {
      return node.findBooleanProperty(QStringLiteral("flag"), byDefault);
    } catch (const EXMLError&) {
      return std::nullopt;
    }
  };
  // nullopt: raises.
  const struct {
    // The flag's text is the raw inside of the element. Blanks are not trimmed, so "True " is
    // false, whereas pieces split by a comment are joined first: "t", a comment and "rue" read as
    // true.
    const char* value;
    std::optional<bool> read;
  } rows[] = {{"1", true},        {"true", true},      {"TRUE", true},     {"tRuE", true},
              {"True ", false},   {" true", false},    {"yes", false},     {"0", false},
              {"", false},        {"tru", false},      {"truee", false},   {"t<!--x-->rue", true},
              {"<![CDATA[true]]>", true},              {"&#116;rue", true}, {"&#84;RUE", true},
              {"\xc3\xbe", false}, {"1<!---->", true},  {"<b/>", std::nullopt},
              {"T\xc3\x9c", false}};
  for (const auto& row : rows) {
    TXMLUtils xml;
    xml.LoadFromBytes(QByteArray("<r><flag>") + row.value + "</flag></r>");
    const TMyXMLNode& root = *xml.DocumentElement();
    const TXMLPropertyIndex index(root);
    // The flag is present in every row, even when its text is empty, so the result must be the
    // same with either default.
    for (bool byDefault : {false, true}) {
      EXPECT_EQ(flag(index, byDefault), row.read) << row.value;
      EXPECT_EQ(flag(root, byDefault), row.read) << row.value;
    }
  }
}

TEST_F(XmlUtilsTest, EmptyNameListsEveryChildIncludingWhitespaceText) {
  // An empty name matches every child node, texts included. The first is the line break and indent
  // before Name, which findNode("") then returns as well.
  const auto all = root->findNodes("");
  // Fatal on purpose: the next lines index into the list.
  ASSERT_GT(all->count(), 3);
  EXPECT_EQ((*all)[0]->getName(), "#text");
  EXPECT_EQ((*all)[0]->getText(), "\n  ");
  EXPECT_EQ((*all)[1]->getName(), "Name");
  EXPECT_EQ(root->findNode("")->getName(), "#text");
}

TEST(XmlUtilsCommentTest, EmptyNameListsCommentsTooWhileNamedLookupsSkipThem) {
  TXMLUtils xml;
  xml.LoadFromBytes("<r><!-- first --><a>1<!-- inside -->2</a><!--last--></r>");
  const TMyXMLNode& root = *xml.DocumentElement();
  const auto all = root.findNodes("");
  // The two comments and a. The comment inside a belongs to a and is not counted here.
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[0]->getName(), "#comment");
  EXPECT_EQ((*all)[0]->getText(), " first ");
  EXPECT_EQ((*all)[1]->getName(), "a");
  EXPECT_EQ((*all)[2]->getText(), "last");
  EXPECT_EQ(root.findNode("")->getName(), "#comment");
  EXPECT_EQ(root.findNodes("a")->size(), 1u);
  // The texts on both sides of the inner comment are joined, "1" and "2" to "12", and the number
  // read below works on that joined text.
  EXPECT_EQ(root.findStringProperty("a", "def"), "12") << "a comment is no part of the text";
  EXPECT_EQ(root.findIntProperty("a", 0), 12);
}

TEST_F(XmlUtilsTest, DefaultsOnlyForAbsentItemsAndErrorsForBadValues) {
  EXPECT_EQ(root->findIntProperty("count", -1), 42);
  EXPECT_DOUBLE_EQ(root->findDoubleProperty("weight", 0, fs), 71.5);
  EXPECT_EQ(root->findIntProperty("none", 7), 7);
  EXPECT_DOUBLE_EQ(root->findDatetimeProperty("none", 0, fs), 0);
  // The element exists, so the default 7 is not used; its empty text is then no number and raises.
  // Only a missing child, such as "none" above, gives the default.
  EXPECT_THROW(root->findIntProperty("empty", 7), EConvertError);
  EXPECT_THROW(root->findIntProperty("badInt", 7), EConvertError);
  EXPECT_THROW(root->findDoubleProperty("empty", 1.0, fs), EConvertError);
  // The attribute holds "x1". Attributes follow the same rule as children: present but unreadable
  // raises, absent gives the default.
  EXPECT_THROW(root->findIntAttr("bad", 0), EConvertError);
  EXPECT_EQ(root->findIntAttr("absent", 9), 9);

  // The document helpers also take an empty text as absent.
  EXPECT_EQ(TXMLUtils::getInt(*root, "empty", 5), 5);
  EXPECT_EQ(TXMLUtils::getInt(*root, "none", 5), 5);
  EXPECT_EQ(TXMLUtils::getInt(*root, "count", 5), 42);
  // Taking an empty text as absent does not extend to a wrong one: "4x" still raises.
  EXPECT_THROW(TXMLUtils::getInt(*root, "badInt", 5), EConvertError);
  // These helpers take the format settings before the default, the other way round from the node's
  // own methods.
  EXPECT_DOUBLE_EQ(TXMLUtils::getCurr(*root, "weight", fs, 0), 71.5);
  EXPECT_EQ(TXMLUtils::getTextSub(*root, "nested", "inner"), "deep");
  // A missing inner child gives an empty text, not an error.
  EXPECT_EQ(TXMLUtils::getTextSub(*root, "nested", "none"), "");
}

TEST_F(XmlUtilsTest, BooleansAndDates) {
  EXPECT_TRUE(root->findBooleanProperty("flagA", false));
  EXPECT_TRUE(root->findBooleanProperty("flagB", false));
  // "yes" and the empty flagD are present and not true, so they read as false against a default of
  // true. flagE is missing, and there the default counts.
  EXPECT_FALSE(root->findBooleanProperty("flagC", true));
  EXPECT_FALSE(root->findBooleanProperty("flagD", true));
  EXPECT_TRUE(root->findBooleanProperty("flagE", true));

  const TDateTime when = root->findDatetimeProperty("when", 0, fs);
  // The comparison allows for rounding only, so losing the .316 seconds of the text would fail it.
  EXPECT_DOUBLE_EQ(when, TDateTimeUtils::encodeDateTime(2024, 5, 1, 9, 42, 7, 316));
  EXPECT_DOUBLE_EQ(TXMLUtils::getDateTime(*root, "when", fs, 0), when);
  EXPECT_DOUBLE_EQ(TXMLUtils::getDate(*root, "day", fs, 0), TDateTimeUtils::encodeDate(2024, 5, 1));
  // The text "42" is present but no date, so it raises and the default 0 is not used.
  EXPECT_THROW(TXMLUtils::getDate(*root, "count", fs, 0), EConvertError);
}

TEST_F(XmlUtilsTest, TextOfAnElementWithChildElements) {
  // One cause, three outcomes: getText() raises because of the child element inner, the string
  // property falls back to its default, and the integer property raises EXMLError, not
  // EConvertError.
  const auto nested = root->findNode("nested");
  EXPECT_THROW(nested->getText(), EXMLError);
  EXPECT_EQ(root->findStringProperty("nested", "def"), "def");
  EXPECT_THROW(root->findIntProperty("nested", 0), EXMLError);
}

// A zero-width no-break space (U+FEFF) is text like any other: one that
// starts an element's text or an attribute comes back, so that a text saved
// with it reads back as saved. Only the document's own byte-order mark goes.
TEST(XmlUtilsTextTest, ByteOrderMarkStartingATextIsKept) {
  const QString bom(QChar(0xFEFF));
  // One mark in front, two in front, one at the end and a mark alone. The doubled one shows
  // whether a single leading mark is swallowed.
  const QString texts[] = {bom + "x", bom + bom + "x", "x" + bom, bom};
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    // The first three bytes are the document's own mark; the others come from the text. The same
    // text goes into an attribute, into t as its only content, and into u in front of a comment,
    // so that u has more than one child node.
    const QByteArray doc = "\xEF\xBB\xBF<r a=\"" + text.toUtf8() + "\"><t>" + text.toUtf8() +
                           "</t><u>" + text.toUtf8() + "<!-- c --></u></r>";
    TXMLUtils xml;
    xml.LoadFromBytes(doc);
    const TMyXMLNode* root = xml.DocumentElement();
    EXPECT_EQ(root->findStringAttr("a", ""), text);
    EXPECT_EQ(root->findStringProperty("t", ""), text);
    EXPECT_EQ(root->findNode("u")->getText(), text);
  }
  TXMLUtils reference;
  // 65279 is U+FEFF in decimal. Written as a reference, the character appears only once the parser
  // resolves it, so this is another way for it to start a text.
  reference.LoadFromBytes("<r a=\"&#65279;y\"><t>&#65279;y</t></r>");
  EXPECT_EQ(reference.DocumentElement()->findStringAttr("a", ""), bom + "y");
  EXPECT_EQ(reference.DocumentElement()->findStringProperty("t", ""), bom + "y");
}

TEST(XmlUtilsFileTest, EightBitAndUtf16FilesDecode) {
  struct Row {
    QByteArray bytes;
    QString expected;
  };
  // Byte 0x80 is the euro sign in windows-1252 but not in ISO-8859-1, so it shows that the
  // declared encoding is used. The literal with \xdf is split because the following "e" would
  // count as another hex digit. The last two rows declare nothing and are known by their mark.
  const std::vector<Row> rows = {
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><r><n>M\xfcller \x80 \x93x\x94</n></r>",
       QString::fromUtf8("Müller € “x”")},
      {"<?xml version='1.0' encoding='ISO-8859-1'?><r><n>Stra\xdf" "e</n></r>",
       QString::fromUtf8("Straße")},
      {"\xEF\xBB\xBF<r><n>\xC3\xA4</n></r>", QString::fromUtf8("ä")},
      {QByteArray("\xFF\xFE", 2) + utf16le(QString::fromUtf8("<r><n>été</n></r>")),
       QString::fromUtf8("été")},
  };
  QTemporaryDir dir;
  for (const Row& row : rows) {
    const QString path = dir.filePath("doc.xml");
    QFile file(path);
    // Each row writes the same path again; opening for writing alone empties the file, so nothing
    // of a longer row before it is left.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(row.bytes);
    // Closing flushes the bytes to disk before the file is read through its path.
    file.close();
    TXMLUtils xml;
    xml.LoadFromFile(path);
    EXPECT_EQ(xml.DocumentElement()->findStringProperty("n", ""), row.expected);
  }
}

TEST(XmlUtilsFileTest, MalformedOrMissingFileGivesAClearErrorAndKeepsTheDocument) {
  TXMLUtils xml;
  // A good document first, so that the checks after each failed load have something to find.
  xml.LoadFromBytes("<ok><a>1</a></ok>");
  try {
    // The a is still open when the r closes on the third line, which is the line the message has
    // to name. The second argument is the name the message starts with.
    xml.LoadFromBytes("<r>\n<a>\n</r>", "broken.xml");
    FAIL() << "no error";
  } catch (const EXMLError& e) {
    EXPECT_TRUE(e.message().startsWith("broken.xml is not well-formed XML")) << e.what();
    EXPECT_TRUE(e.message().contains("line 3")) << e.what();
  }
  EXPECT_EQ(xml.DocumentElement()->getName(), "ok");
  EXPECT_THROW(xml.LoadFromFile("/nonexistent/x.xml"), EXMLError);
  EXPECT_THROW(xml.LoadFromBytes("<r>\xff\xfe</r>"), EXMLError);  // not UTF-8
  EXPECT_THROW(xml.LoadFromBytes(""), EXMLError);
  // Still the first document after a missing file, a bad encoding and an empty input.
  EXPECT_EQ(xml.DocumentElement()->getName(), "ok");
}

TEST(XmlUtilsFileTest, ExternalEntitiesAreNeverExpanded) {
  TXMLUtils xml;
  // The entity points to a local file. The load itself must succeed; had the entity been expanded,
  // n would hold the file's text, of which "root:" is the telltale part.
  xml.LoadFromBytes(
      "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
      "<r><n>&x;</n></r>");
  EXPECT_FALSE(xml.DocumentElement()->findStringProperty("n", "").contains("root:"));
}

TEST(XmlUtilsFileTest, NodesKeepTheirDocumentAlive) {
  std::unique_ptr<TMyXMLNode> kept;
  {
    TXMLUtils xml;
    xml.LoadFromBytes("<r><n>still here</n></r>");
    // The node found is owned by kept and outlives the block, while xml is destroyed at its end.
    // The text read afterwards must therefore not depend on the TXMLUtils still being there.
    kept = xml.DocumentElement()->findNode("n");
  }
  EXPECT_EQ(kept->getText(), "still here");
}

TEST(XmlUtilsFileTest, LoadFromStream) {
  QByteArray bytes = "<r a=\"1\"/>";
  // The buffer works on bytes itself, without a copy, so bytes has to outlive it; it must also be
  // open before the load reads from it.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  TXMLUtils xml;
  xml.LoadFromStream(buffer);
  EXPECT_EQ(xml.DocumentElement()->findIntAttr("a", 0), 1);
}

// Real files written by other programs.
static QString sampleFile(const QString& relative) { return validationFile(relative); }

TEST(XmlUtilsFileTest, RealFilesWithAndWithoutByteOrderMark) {
  TXMLUtils gpx;
  gpx.LoadFromFile(sampleFile("tracks/unicode_with_bom.gpx"));
  const auto wpt = gpx.DocumentElement()->findNode("WPT");
  ASSERT_NE(wpt, nullptr);
  EXPECT_DOUBLE_EQ(wpt->findDoubleAttr("lat", 0, TAppFormats::myFormatSettings()), 43.309634);
  EXPECT_EQ(wpt->findStringProperty("desc", ""), "test desc");
  // The element fix is there without text, so the result is empty and not "none".
  EXPECT_EQ(wpt->findStringProperty("fix", "none"), "");

  TXMLUtils track;
  track.LoadFromFile(sampleFile("tracks/Mojstrovka.gpx"));
  int points = 0;
  // The lists are held in variables because the loops walk what they point to; a temporary could
  // be gone before the first step. The look-ups see only a node's own children, so tracks,
  // segments and points are walked level by level.
  const auto tracks = track.DocumentElement()->findNodes("trk");
  for (const auto& trk : *tracks) {
    const auto segments = trk->findNodes("trkseg");
    for (const auto& seg : *segments) points += seg->findNodes("trkpt")->count();
  }
  EXPECT_EQ(points, 184);

  TXMLUtils zwo;
  zwo.LoadFromFile(sampleFile("workouts/around-80-pct.zwo"));
  // The workout node is a temporary that ends with this statement, yet the list taken from it is
  // read below.
  const auto steps = zwo.DocumentElement()->findNode("workout")->findNodes("steadystate");
  ASSERT_EQ(steps->count(), 1);
  EXPECT_EQ((*steps)[0]->findIntAttr("Duration", 0), 4800);
  EXPECT_EQ(zwo.DocumentElement()->findStringProperty("name", ""), "~80%");
}

// What a load of broken and odd documents gives, message for message: the
// line an error names is counted in the text as it was given (line breaks
// in names, attributes and text, CR LF and lone CRs, references, a mark, an
// 8-bit encoding, an error on the last byte), and a document read gives its
// texts as before.
TEST(XmlUtilsFileTest, BrokenAndOddDocumentsReadAsTheyAlwaysDid) {
  // Turns a load into one comparable string: the error's message, or "read", the root's name and
  // each child as [name:text]. A root without children leaves the blank at the end, as in "read r
  // ".
  const auto outcome = [](const QByteArray& bytes) -> std::string {
    TXMLUtils xml;
    try {
      xml.LoadFromBytes(bytes, "doc");
    } catch (const EXMLError& e) {
      return e.message().toStdString();
    }
    QString texts;
    const auto children = xml.DocumentElement()->findNodes("");
    for (const auto& child : *children)
      texts += "[" + child->getName() + ":" + child->getText() + "]";
    return ("read " + xml.DocumentElement()->getName() + " " + texts).toStdString();
  };
  const std::pair<QByteArray, std::string> rows[] = {
      {"<r>\n<a>\n</r>", "doc is not well-formed XML: Start-end tags mismatch (line 3)"},
      {"<r>\r\n<a x=\"1\r\n2\">t</a>\r\n", "doc is not well-formed XML: Start-end tags mismatch (line 3)"},
      {"<r a=\"x\ny\nz\">\n<b>&bad;</b>\n<</r>", "doc is not well-formed XML: Could not determine tag type (line 5)"},
      {"<r>\r\n\r\ntext\r\n</s>", "doc is not well-formed XML: Start-end tags mismatch (line 4)"},
      {"\xEF\xBB\xBF<r>\n</x>", "doc is not well-formed XML: Start-end tags mismatch (line 2)"},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<r>\xe9\n<</r>",
       "doc is not well-formed XML: Could not determine tag type (line 3)"},
      {"<r><!-- a\n b\n", "doc is not well-formed XML: Error parsing comment (line 1)"},
      {"<r\n a='1'\n><b\n></c></r>", "doc is not well-formed XML: Start-end tags mismatch (line 4)"},
      {"<r>\ra\rb\r<</r>", "doc is not well-formed XML: Could not determine tag type (line 1)"},
      {"<r>a &amp; b &#10; c\n</r", "doc is not well-formed XML: Error parsing end element tag (line 2)"},
      {"<r/>\n\nx", "read r "},
      {"<r>\n<a b=\"1\"", "doc is not well-formed XML: Error parsing start element tag (line 2)"},
      {"<r>x\r\ny &lt; z\r\n<![CDATA[q\r\nw]]><a\n/>\r</r>", "read r [#text:x\ny < z\n][#cdata-section:q\nw][a:][#text:\n]"},
      {"\xEF\xBB\xBF<r a=\"1\r\n2\">t\r</r>", "read r [#text:t\n]"},
  };
  for (const auto& [bytes, expected] : rows) EXPECT_EQ(outcome(bytes), expected) << bytes.toStdString();
}

// A document's nodes stay as they were while other documents are read and
// dropped after it.
TEST(XmlUtilsFileTest, NodesOfADocumentOutliveTheDocumentsReadAfterIt) {
  std::unique_ptr<TMyXMLNode> kept;
  {
    TXMLUtils xml;
    xml.LoadFromBytes("<r><n>first document</n></r>");
    kept = xml.DocumentElement()->findNode("n");
  }
  // The texts grow from 100 to 1100 and 2100 characters, and each round ends with a failed load,
  // so storage shared with the first document would be written over before kept is read again.
  for (int i = 0; i < 3; ++i) {
    TXMLUtils other;
    other.LoadFromBytes("<r><n>" + QByteArray(100 + i * 1000, 'x') + "</n></r>");
    EXPECT_EQ(other.DocumentElement()->findStringProperty("n", "").size(), 100 + i * 1000);
    EXPECT_THROW(other.LoadFromBytes("<r><n>broken</r>"), EXMLError);
  }
  EXPECT_EQ(kept->getText(), "first document");
}
