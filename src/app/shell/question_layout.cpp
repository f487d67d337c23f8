/*
 * Maps a question's Yes code to what the panel shows, mostly through constant tables: one holds
 * the captions, two more hold the codes that show OK or hide Yes and No. questionLayout starts
 * from the defaults of TQuestionLayout, fills in the input field and the captions, then settles
 * the visibilities, where a few codes also depend on the facts passed in. A code without a caption
 * row gets plain Yes, OK and No. Nothing here keeps state between calls, and the text functions at
 * the end only add leading line breaks and replace the "|" marks.
 */
#include "app/shell/question_layout.h"

#include "foundation/translation.h"

#include <algorithm>
#include <array>

namespace {

// How a caption is made from its text.
enum class TCaptionKind {
  standard,      // translation.get(id, text)
  lineBreaks,    // translation.getX(id, text): "|" becomes a line break
  fixed,         // the text as it is
  withString,    // text + blank + the question's string
  stringOnly,    // the question's string
  withRider1,    // text + blank + rider 1's name
  withRider2,    // text + blank + rider 2's name
  withWizard1,   // text + blank + the start page's rider-1 label
  withWizard2,   // text + blank + the start page's rider-2 label
  upload,        // "upload to" + blank + string + blank + text 1834, trimmed
};

// The id is 0 for the kinds fixed and stringOnly, because caption() returns for them before any
// translation is looked up.
struct TCaption {
  int id;
  const char* text;
  TCaptionKind kind = TCaptionKind::standard;
};

constexpr TCaption kYes{1000, "Yes"};
constexpr TCaption kOK{1013, "OK"};
constexpr TCaption kNo{1001, "No"};
constexpr TCaption kCancel{1002, "Cancel"};

// Up to two Yes codes share one row, and sharing covers captions and style only. Codes 2 and 94
// have the same captions, yet only 94 is in kOkShown, so "Use other Bluetooth-ID" shows for 94 and
// stays hidden for 2.
struct TCaptionRow {
  std::array<int, 2> codes;  // 0 = unused
  TCaption yes, ok, no;
  TNoButtonStyle style;
};

using K = TCaptionKind;
constexpr auto L = TNoButtonStyle::lila;
constexpr auto G = TNoButtonStyle::grey;

// The array size has to follow the table: a surplus row does not compile, while a missing one
// leaves an empty row whose codes are 0 and match nothing. captionRow takes the first match, so a
// code entered twice would use the upper row.
const std::array<TCaptionRow, 44>& captionRows() {
  static const std::array<TCaptionRow, 44> rows{{
      {{1}, {1796, "Connect Sensor(s)"}, {1795, "Adjust sensor selection"},
       {1794, "Start without this sensor(s)"}, L},
      {{2, 94}, {1686, "Skip"}, {1644, "Use other Bluetooth-ID"}, {1645, "Continue search"}, L},
      {{3, 4}, {0, "Video/Audio", K::fixed}, kOK, {0, "Video(m)/Image", K::fixed}, L},
      {{15}, {1659, "Proceed"}, kOK, {1018, "individual path"}, G},
      {{16, 135}, {1901, "Create new profile"}, {1900, "Use existing profile"}, {1427, "Later"}, G},
      {{21}, {1559, "Update"}, {1683, "Release-Notes"}, kNo, G},
      {{24}, {1261, "Fix duration"}, kOK, {1262, "Dynamic duration"}, L},
      {{25}, {1261, "Fix duration"}, {1263, "Dynamic duration (Rider 1)"},
       {1264, "Dynamic duration (Rider 2)"}, TNoButtonStyle::unchanged},
      {{26, 51}, {1467, "New Search"}, {1468, "Use", K::withString}, {1469, "Choose manual"}, L},
      {{31}, kYes, {1336, "Today never"}, kNo, G},
      {{36}, {1833, "upload to", K::upload}, {1319, "no upload"}, kNo, G},
      {{37}, {1833, "upload to", K::upload}, kOK, kNo, G},
      {{39}, {1049, "Copy"}, {1050, "Move"}, {1321, "no Copy/Move"}, G},
      {{42}, {1421, "Download this file(s)"}, {1422, "Start without this file(s)"}, kCancel, G},
      {{45}, {1381, "Audio-Playlist"}, {1382, "Video-Playlist"}, {1383, "FreeMedia-Playlist"}, L},
      {{46}, {1389, "Group"}, kOK, {1390, "Alone"}, L},
      {{52}, {1409, "Constant"}, kOK, {1410, "In-/Decreasing"}, L},
      {{53}, {1415, "Stop training, finished with saving"},
       {1416, "Stop training, finished without saving"}, kNo, G},
      {{54}, {1417, "Stop training, finished Spindora"}, kOK, kNo, G},
      {{55}, {1418, "Warmup"}, {1419, "Warmup+CoolDown"}, kNo, G},
      {{56}, {1420, "Strength-Intervals"}, kOK, kNo, G},
      {{57}, kYes, {1426, "Never"}, {1427, "Later"}, L},
      {{58}, {1431, "ERG-Mode"}, {1432, "SIM-Mode"}, {1433, "Mixed-Mode"}, L},
      {{61}, {1448, "without Sound"}, {1449, "with Sound"}, {1450, "not at all"}, L},
      {{64}, {1455, "Subscribe the Facebook-News"}, kOK, {1456, "eMail-Newsletter"}, L},
      {{67}, {1471, "Release only"}, kOK, {1472, "Remove"}, L},
      {{73}, kYes, {1658, "Yes + Open Contact form"}, kNo, G},
      {{85}, {2025, "for", K::withRider1}, kOK, kCancel, G},
      {{86}, {2025, "for", K::withRider2}, kOK, kCancel, G},
      {{87}, {2025, "for", K::withRider1}, {2025, "for", K::withRider2}, kCancel, G},
      {{92}, {1431, "ERG-Mode"}, kOK, {1433, "Mixed-Mode"}, L},
      {{93}, {1431, "ERG-Mode"}, kOK, {1432, "SIM-Mode"}, L},
      {{99}, {1660, "Smartphone-Mode"}, kOK, {1661, "Standard-Mode"}, L},
      {{100}, {1664, "Stop"}, {1665, "Stop (never ask again)"}, {1666, "Pause"}, L},
      {{102}, {1221, "Activate", K::withWizard1}, kOK, {1714, "Start without User"}, G},
      {{103}, {1221, "Activate", K::withWizard1}, {1221, "Activate", K::withWizard2},
       {1714, "Start without User"}, G},
      {{104}, {1715, "Continue"}, {1716, "From Start"}, kCancel, G},
      {{105}, {1732, "calculate duration"}, {1896, "Set smooth factor"}, {1733, "Close"}, L},
      {{107}, {1771, "Structured workout|(ZWO/ERG/MRC)", K::lineBreaks},
       {1770, "Real course|(GPX)", K::lineBreaks}, kCancel, G},
      {{108}, {1798, "Structured workout|(ERG)", K::lineBreaks},
       {1770, "Real course|(GPX)", K::lineBreaks}, kCancel, G},
      {{111}, {1780, "Verify"}, kOK, kCancel, G},
      {{113}, {1785, "Thanks, display this hint anymore"}, kOK,
       {1786, "Thanks, display this hint again"}, L},
      {{126, 127}, {0, "", K::stringOnly}, kOK, {1843, "Spindora-Standard-Settings"}, G},
      {{133}, {1897, "little smoothing"}, {1898, "normal smoothing"}, {1899, "smoothing out"}, L},
  }};
  return rows;
}

template <std::size_t N>
bool contains(const std::array<int, N>& codes, int code) {
  // Code 0 is refused because 0 fills the unused second place of a row. Without this test a Yes
  // code of 0 would match the very first row, {1, 0}, and get the sensor captions.
  return code != 0 && std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Code 105 is left out on purpose of this list's plain rule: its OK button also depends on the
// ride, so threeAnswerQuestion and questionLayout name it themselves.
constexpr std::array<int, 35> kOkShown{1,  21, 25, 26,  31,  36,  39,  41,  42,  45,  51,  53,
                                              55, 57, 58, 61,  73,  87,  89,  90,  94,  100, 103, 104,
                                              107, 108, 109, 110, 115, 117, 118, 119, 133, 135, 137};
// These codes also stand in kOkShown, which leaves them OK as their single answer. The exception
// is 116, which appears here alone and so shows none of the three buttons.
constexpr std::array<int, 11> kYesNoHidden{41,  89,  90,  109, 110, 115,
                                                  116, 117, 118, 119, 137};

QString withName(const QString& text, const QString& name) { return text + " " + name; }

// Builds the final text of one button. With the untranslated texts, code 85 and a rider 1 named
// "Max" give "for Max"; an empty name leaves the blank at the end, since only the upload kind is
// trimmed.
QString caption(const TCaption& c, const TQuestionFacts& facts) {
  const QString text = QString::fromUtf8(c.text);
  switch (c.kind) {
    case K::fixed: return text;
    case K::lineBreaks: return translation::getX(c.id, text);
    case K::stringOnly: return facts.modalResultString;
    case K::withString: return withName(translation::get(c.id, text), facts.modalResultString);
    case K::withRider1: return withName(translation::get(c.id, text), facts.rider1Name);
    case K::withRider2: return withName(translation::get(c.id, text), facts.rider2Name);
    case K::withWizard1: return withName(translation::get(c.id, text), facts.wizardRider1Label);
    case K::withWizard2: return withName(translation::get(c.id, text), facts.wizardRider2Label);
    case K::upload:
      return (translation::get(c.id, text) + " " + facts.modalResultString + " " +
              translation::get(1834, ""))
          .trimmed();
    case K::standard: break;
  }
  return translation::get(c.id, text);
}

// The returned pointer refers into the static table, so it stays valid; null means the code has no
// row and the caller must supply the captions.
const TCaptionRow* captionRow(int code) {
  for (const TCaptionRow& row : captionRows())
    if (contains(row.codes, code)) return &row;
  return nullptr;
}

// Codes not named here keep TQuestionInput::none and therefore have no input field. The kind
// decides how the text is treated: a hint is only a prompt, while the text of 36 and 37 is a real
// starting value.
void setInput(TQuestionLayout& layout, int code, const TQuestionFacts& facts) {
  if (code == 36 || code == 37) {
    layout.input = TQuestionInput::text;
    layout.inputText = facts.uploadWorkoutName;
  } else if (code == 73) {
    layout.input = TQuestionInput::hint;
    layout.inputText = translation::get(1657, "Reason to send the logfile?");
  } else if (code == 77 || code == 105) {
    // The title to post, given with the question, for the rider to change.
    layout.input = TQuestionInput::posterText;
    layout.inputText = facts.modalResultString;
  } else if (code == 111 || code == 134 || code == 136) {
    layout.input = TQuestionInput::hint;
    layout.inputText = translation::get(2285, "Please input the code you get per eMail here.");
    layout.numberKeyboard = true;
  }
}

void setCaptions(TQuestionLayout& layout, int code, const TQuestionFacts& facts) {
  const TCaptionRow* row = captionRow(code);
  // Must live as long as r, which may refer to it.
  const TCaptionRow fallback{{0, 0}, kYes, kOK, kNo, G};
  const TCaptionRow& r = row ? *row : fallback;
  layout.yesCaption = caption(r.yes, facts);
  layout.okCaption = caption(r.ok, facts);
  layout.noCaption = caption(r.no, facts);
  layout.noStyle = r.style;
  // Only rows 36 and 37 have an upload caption. The string is already part of the Yes caption at
  // this point, so the panel may empty it once the layout is built.
  layout.clearResultString = r.yes.kind == K::upload;
}

}  // namespace

TQuestionLayout questionLayout(int yesCode, const TQuestionFacts& facts) {
  TQuestionLayout layout;
  if (yesCode == 107 || yesCode == 108) {
    // The captions of 107 and 108 contain a line break, which the default height of 33 is not
    // meant for.
    layout.buttonHeight = 80;
    layout.wordWrap = true;
  }
  layout.showBackground = contains(std::array<int, 4>{15, 16, 21, 99}, yesCode);
  setInput(layout, yesCode, facts);
  setCaptions(layout, yesCode, facts);
  // For 105 the OK button goes away once the ride has started, although threeAnswerQuestion still
  // returns true for that code.
  layout.okVisible = threeAnswerQuestion(yesCode) && (yesCode != 105 || facts.rideNotStarted);
  // The second rider's button only while the start page offers that rider.
  if (yesCode == 103 && !facts.wizardRider2Visible) layout.okVisible = false;
  if (yesCode == 2 || yesCode == 94) {
    layout.tipVisible = !facts.panelFullSize;
    layout.tipCaption = translation::get(1712, "Tipp");
  }
  layout.yesVisible = layout.noVisible = !contains(kYesNoHidden, yesCode);
  layout.keepWindowEnabled = yesCode == 116;
  return layout;
}

// Depends on the code alone, not on the facts, so it can differ from okVisible: 103 counts as a
// three-answer question even while the second rider's button is hidden. It is also true for
// OK-only codes such as 90.
bool threeAnswerQuestion(int yesCode) { return contains(kOkShown, yesCode) || yesCode == 105; }

// Hiding both Yes and No matters beyond the looks: the panel's time-out closes only a layout
// without these two.
TQuestionLayout infoLayout() {
  TQuestionLayout layout;
  layout.okCaption = translation::get(1013, "OK");
  layout.yesVisible = layout.noVisible = false;
  layout.okVisible = true;
  return layout;
}

namespace {
// Counts breaks, not lines: "a|b" gives 1. A CR LF counts once, through its "\n".
int lineCount(const QString& text) { return text.count('|') + text.count('\n'); }
QString withLineBreaks(QString text) { return text.replace("|", "\r\n"); }
}  // namespace

// Short texts are pushed down to sit lower in the panel. Length and breaks are measured before "|"
// is replaced: 150 characters with 3 breaks get two leading line breaks, 250 with 2 get one, and
// 250 with 3 get none unless a platform login is awaited.
QString getImprovedText(const QString& text, bool waitingForPlatformLogin) {
  const int n = lineCount(text);
  const int length = text.length();
  QString prefix;
  if (length < 200 && n <= 3)
    prefix = "\r\n\r\n";
  else if (length < 300 && n <= 2)
    prefix = "\r\n";
  else if (waitingForPlatformLogin)
    prefix = "\r\n";
  return prefix + withLineBreaks(text);
}

// The simpler variant has a single step: 199 characters with 2 breaks get one leading line break,
// while 200 characters or a third break get none.
QString getImprovedText2(const QString& text) {
  const QString prefix = text.length() < 200 && lineCount(text) <= 2 ? "\r\n" : "";
  return prefix + withLineBreaks(text);
}
