// The forward-only scan against the XML reader: whatever it takes, the
// reader takes too and answers the same for it; what it leaves, the reader
// gets.
#include "foundation/xml_scan.h"
#include "foundation/xml_utils.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <string_view>

namespace {

const QStringList kNames{"a", "A", "b", "leg", "Leg", "n", "n.DE", "x:y", "k-1", "_z"};

// One getter's answer as text: its value, or the error it raises.
QString answer(const std::function<QString()>& ask) {
  try {
    return "= " + ask();
  } catch (const std::exception& e) {
    return "raises " + QString::fromUtf8(e.what());
  }
}

// What a node answers for every name: its child texts, numbers and flags,
// and then the same of the children found by each name, depth first.
QStringList answersOf(const TMyXMLNode& node) {
  QStringList answers;
  const TXMLPropertyIndex index(node);
  for (const QString& name : kNames) {
    answers << answer([&] { return index.findStringProperty(name, "(none)"); })
            << answer([&] { return QString::number(index.findIntProperty(name, -7)); })
            << answer([&] { return QString::number(index.findBooleanProperty(name, true)); });
    const auto children = node.findNodes(name);
    answers << QString("%1 children %2").arg(name).arg(children->count());
    for (const auto& child : *children) answers << answersOf(*child);
  }
  return answers;
}

QStringList answersOf(const TXMLScan::TNode& node) {
  QStringList answers;
  for (const QString& name : kNames) {
    answers << answer([&] { return node.findStringProperty(name, "(none)"); })
            << answer([&] { return QString::number(node.findIntProperty(name, -7)); })
            << answer([&] { return QString::number(node.findBooleanProperty(name, true)); });
    // A text given where its bytes lie is the one the string getter gives.
    std::string_view ascii;
    if (node.findAsciiText(name, ascii)) {
      const QString given = QString::fromLatin1(ascii.data(), qsizetype(ascii.size()));
      EXPECT_EQ(given, node.findStringProperty(name, "(none)")) << name.toStdString();
    }
    QList<TXMLScan::TNode> children;
    node.forEachChild(name, [&](const TXMLScan::TNode& child) {
      children << child;
      return true;
    });
    answers << QString("%1 children %2").arg(name).arg(children.size());
    for (const TXMLScan::TNode& child : children) answers << answersOf(child);
  }
  return answers;
}

// Reads text both ways. The scan may leave a document to the reader; a
// document it takes, the reader must take and answer for alike.
struct TBothWays {
  bool scanned = false;
  bool parsed = false;
};

TBothWays compareBothWays(const std::string& text) {
  TBothWays result;
  TXMLScan scan;
  const QByteArray bytes = QByteArray::fromStdString(text);
  result.scanned = scan.read(bytes);
  TXMLUtils xml;
  try {
    xml.LoadFromBytes(bytes);
    result.parsed = true;
  } catch (const EXMLError&) {
  }
  if (!result.scanned) return result;
  EXPECT_TRUE(result.parsed) << "taken by the scan only";
  if (result.parsed) EXPECT_EQ(answersOf(scan.root()), answersOf(*xml.DocumentElement()));
  return result;
}

}  // namespace

// The shapes the program's own files and those of other writers come in:
// the scan takes them (the library's fast way) and answers as the reader.
TEST(XmlScanTest, TakesPlainDocumentsAndAnswersAsTheReader) {
  const std::string big(200000, 'w');
  const std::vector<std::string> documents{
      "<?xml version=\"1.0\" ?>\r\n<r>\r\n  <n>Hill</n>\r\n  <a> 12 </a>\r\n  <b>TRUE</b>\r\n</r>\r\n",
      "\n\t <?xml version='1.0'?>\n<r><n>x</n></r>\n",
      "<r><n>R&amp;D &lt;1&gt; &quot;q&quot; &apos;s&apos; &#65;&#x42;&#228;&#x1F6B4;</n></r>",
      "<r><n>&amp &am; &foo; &#; &#x; &#12a; &#X41; & &#x4G; &lt</n></r>",
      "<r><n>a\rb\r\nc\n\rd</n><n.DE>&#13;&#10;</n.DE></r>",
      "<r a=\"1\" b='2' c = \"it's\" d='say \"hi\"' e=\"a&amp;b\"><n   x=\"&gt;\"/></r>",
      "<x:r xmlns:x=\"urn:x\" xmlns=\"urn:d\"><x:y>ns</x:y><n xml:lang='de'>z</n></x:r>",
      "<r><a/><a></a><b /><n/><leg/><Leg><a>1</a></Leg><LEG/></r>",
      "<r><n>> ]]> &gt;</n><a>-0012</a><a>+5</a></r>",
      "<r><a>1234567890</a><b>yes</b><n><a>inner</a></n><k-1>caf\xC3\xA9</k-1></r>",
      "<r><n>" + big + "</n><a>" + std::string(5000, ' ') + "7</a></r>",
      "<r></r >",
      "<r/>",
      // A mark starting a text is a character of it.
      "<r><n>&#xFEFF;x</n><b>&#xFEFF;TRUE</b></r>",
  };
  for (const std::string& text : documents) {
    SCOPED_TRACE(text.substr(0, 80));
    const TBothWays both = compareBothWays(text);
    EXPECT_TRUE(both.scanned);
    EXPECT_TRUE(both.parsed);
  }
}

// What the scan leaves to the reader: what it does not take apart itself,
// and what is not well-formed (the reader reports it).
TEST(XmlScanTest, LeavesToTheReaderWhatItDoesNotTake) {
  const std::vector<std::string> documents{
      "<r><!-- note --><n>x</n></r>",
      "<r><n><![CDATA[x]]></n></r>",
      "<r><?pi x?><n>x</n></r>",
      "<!DOCTYPE r><r/>",
      "<?xml version=\"1.0\"?><?other?><r/>",
      std::string("<r><n>a\0b</n></r>", 17),
      "<r><n>&#0;</n></r>",
      "<r><n>&#xD800;</n></r>",
      "<r><n>&#1114112;</n></r>",
      "<r><n>&#99999999999999999999;</n></r>",
      "<r><\xC3\xA9>x</\xC3\xA9></r>",
      "<r><1a/></r>",
      "<r/>tail",
      "<r/><r/>",
      "text<r/>",
      "",
      "   ",
      "<r><n>x</N></r>",
      "<r><n>x</nn></r>",
      "<r><n>x</n>",
      "<r a=\"1\"b=\"2\"/>",
      "<r a=1/>",
      "<r a=\"x<y\"/>",
      "<r a/>",
      "<r / >",
      "<r><n x=\"1></n></r>",
      "<?xml version=\"1.0\"",
  };
  for (const std::string& text : documents) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(compareBothWays(text).scanned);
  }
}

// Documents put together at random from the pieces that matter (names,
// attributes, references, line ends, comments, CDATA, broken tags): for
// each one the scan takes, the reader takes it and answers alike.
TEST(XmlScanTest, RandomDocumentsAnswerAsTheReader) {
  std::mt19937 random(20261216);
  const auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  const std::vector<std::string> names{"a", "A", "b", "leg", "Leg", "n", "n.DE", "x:y", "k-1", "_z"};
  const std::vector<std::string> texts{
      "", " ", "  ", "\t", "\r\n", "\r", "\n", "w", "12", "-3", "+4", " 5", "1", "TRUE", "true", "x",
      "&amp;", "&lt;", "&#65;", "&#x41;", "&#x;", "&#;", "&am", "&", "&#13;", "&#0;", "&#xDFFF;",
      ">", "]]>", "\xC3\xA4", "<!-- c -->", "<![CDATA[ 7 ]]>", "<?p x?>", "'", "\""};
  const std::vector<std::string> attributes{"",           " q=\"1\"",  " q='2'",     " q = \"3\"",
                                            " q=\"a'b\"", " q='&lt;'", " q=\"1\" q=\"2\"", " q=\"<\"",
                                            "q=\"1\"",    " q",        " q=\"1\"r=\"2\""};
  const std::vector<std::string> endings{">", " >", "\t>", "x>", ""};
  std::function<std::string(int)> element = [&](int depth) {
    const std::string name = pick(names);
    std::string text = "<" + name + pick(attributes);
    if (random() % 5 == 0) return text + (random() % 8 ? "/>" : " />");
    text += ">";
    const int parts = int(random() % 4);
    for (int i = 0; i < parts; ++i)
      text += depth < 3 && random() % 2 ? element(depth + 1) : pick(texts);
    const std::string closing = random() % 30 ? name : pick(names);
    return text + "</" + closing + (random() % 10 ? std::string(">") : pick(endings));
  };
  int taken = 0;
  int refused = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string text = random() % 3 ? "" : "<?xml version=\"1.0\"?>\n";
    text += element(0);
    if (random() % 10 == 0) text += pick({" ", "\n", "x", "<r/>", "<!-- c -->"});
    SCOPED_TRACE(text);
    const TBothWays both = compareBothWays(text);
    taken += both.scanned;
    refused += !both.parsed;
  }
  // Both kinds of documents came up.
  EXPECT_GT(taken, 0);
  EXPECT_GT(refused, 0);
}
