/*
 * Checks how a question code and a set of facts become captions, button visibility, styles and
 * input settings, and how question texts get their line breaks. The tests call questionLayout and
 * the two text functions directly, so no panel or window is built and the window's state comes in
 * as plain TQuestionFacts fields. Most expectations sit in tables that one loop walks through,
 * with SCOPED_TRACE adding the row's code or text to a failure message.
 */
#include "app/shell/question_layout.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

namespace {

// Every fact has its own text, so a caption built from the wrong field shows up in the tables:
// code 87 needs "for Anna" from rider1Name, while code 102 needs "Activate Anna W" from
// wizardRider1Label.
TQuestionFacts someFacts() {
  TQuestionFacts facts;
  facts.modalResultString = "Strava";
  facts.rider1Name = "Anna";
  facts.rider2Name = "Ben";
  facts.wizardRider1Label = "Anna W";
  facts.wizardRider2Label = "Ben W";
  facts.uploadWorkoutName = "FTP Test";
  return facts;
}

}  // namespace

TEST(QuestionLayout, CaptionsStyleAndVisibleButtonsPerCode) {
  struct Row {
    int code;
    const char* yes;
    const char* ok;
    const char* no;
    TNoButtonStyle style;
    // yesNo is one flag for two buttons, because the loop expects Yes and No to be shown or hidden
    // together; ok_ stands for OK alone.
    bool yesNo, ok_;
  };
  using S = TNoButtonStyle;
  // Captions are required even for hidden buttons: code 41 shows OK alone, yet its row still
  // expects "Yes" and "No".
  const Row rows[] = {
      {1, "Connect Sensor(s)", "Adjust sensor selection", "Start without this sensor(s)", S::lila,
       true, true},
      {2, "Skip", "Use other Bluetooth-ID", "Continue search", S::lila, true, false},
      {94, "Skip", "Use other Bluetooth-ID", "Continue search", S::lila, true, true},
      {3, "Video/Audio", "OK", "Video(m)/Image", S::lila, true, false},
      {25, "Fix duration", "Dynamic duration (Rider 1)", "Dynamic duration (Rider 2)",
       S::unchanged, true, true},
      {26, "New Search", "Use Strava", "Choose manual", S::lila, true, true},
      {36, "upload to Strava", "no upload", "No", S::grey, true, true},
      {37, "upload to Strava", "OK", "No", S::grey, true, false},
      {41, "Yes", "OK", "No", S::grey, false, true},
      {87, "for Anna", "for Ben", "Cancel", S::grey, true, true},
      {102, "Activate Anna W", "OK", "Start without User", S::grey, true, false},
      {107, "Structured workout\r\n(ZWO/ERG/MRC)", "Real course\r\n(GPX)", "Cancel", S::grey,
       true, true},
      {113, "Thanks, display this hint anymore", "OK", "Thanks, display this hint again",
       S::lila, true, false},
      {116, "Yes", "OK", "No", S::grey, false, false},
      {126, "Strava", "OK", "Spindora-Standard-Settings", S::grey, true, false},
      {135, "Create new profile", "Use existing profile", "Later", S::grey, true, true},
      {999, "Yes", "OK", "No", S::grey, true, false},  // a code without a row
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    const TQuestionLayout layout = questionLayout(row.code, someFacts());
    EXPECT_EQ(layout.yesCaption.toStdString(), row.yes);
    EXPECT_EQ(layout.okCaption.toStdString(), row.ok);
    EXPECT_EQ(layout.noCaption.toStdString(), row.no);
    EXPECT_EQ(layout.noStyle, row.style);
    EXPECT_EQ(layout.yesVisible, row.yesNo);
    EXPECT_EQ(layout.noVisible, row.yesNo);
    EXPECT_EQ(layout.okVisible, row.ok_);
  }
}

TEST(QuestionLayout, ButtonsThatDependOnTheWindow) {
  TQuestionFacts facts = someFacts();
  // Code 103 offers rider 2 only while the start page shows that rider.
  EXPECT_FALSE(questionLayout(103, facts).okVisible);
  facts.wizardRider2Visible = true;
  const TQuestionLayout activate = questionLayout(103, facts);
  EXPECT_TRUE(activate.okVisible);
  EXPECT_EQ(activate.okCaption, "Activate Ben W");
  // Code 105 offers the smoothing only before the ride has run.
  EXPECT_TRUE(questionLayout(105, facts).okVisible);
  // The same facts object is changed step by step and not reset, so the checks below also run with
  // rideNotStarted false and rider 2 visible.
  facts.rideNotStarted = false;
  const TQuestionLayout duration = questionLayout(105, facts);
  EXPECT_FALSE(duration.okVisible);
  EXPECT_EQ(duration.yesCaption, "calculate duration");
  EXPECT_EQ(duration.noCaption, "Close");
  // The tip button of the search questions, not at full size.
  EXPECT_TRUE(questionLayout(94, facts).tipVisible);
  EXPECT_EQ(questionLayout(94, facts).tipCaption, "Tipp");
  facts.panelFullSize = true;
  EXPECT_FALSE(questionLayout(94, facts).tipVisible);
  EXPECT_FALSE(questionLayout(1, facts).tipVisible);
  // The upload caption uses the string; the panel clears it afterwards.
  EXPECT_TRUE(questionLayout(36, facts).clearResultString);
  EXPECT_FALSE(questionLayout(26, facts).clearResultString);
}

TEST(QuestionLayout, InputFieldSizeAndBackgroundPerCode) {
  struct Row {
    int code;
    TQuestionInput input;
    // The text the field starts with. Input kind text takes it from uploadWorkoutName ("FTP
    // Test"), posterText from modalResultString ("Strava"), and the hint rows expect a fixed
    // prompt.
    const char* text;
    bool numbers;
  };
  const Row rows[] = {
      {1, TQuestionInput::none, "", false},
      {36, TQuestionInput::text, "FTP Test", false},
      {37, TQuestionInput::text, "FTP Test", false},
      {73, TQuestionInput::hint, "Reason to send the logfile?", false},
      {77, TQuestionInput::posterText, "Strava", false},
      {105, TQuestionInput::posterText, "Strava", false},
      {111, TQuestionInput::hint, "Please input the code you get per eMail here.", true},
      {134, TQuestionInput::hint, "Please input the code you get per eMail here.", true},
      {136, TQuestionInput::hint, "Please input the code you get per eMail here.", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    const TQuestionLayout layout = questionLayout(row.code, someFacts());
    EXPECT_EQ(layout.input, row.input);
    EXPECT_EQ(layout.inputText.toStdString(), row.text);
    EXPECT_EQ(layout.numberKeyboard, row.numbers);
  }
  // Default facts are enough here: height, word wrap, background and the enabled window are
  // expected from the code alone.
  EXPECT_EQ(questionLayout(108, {}).buttonHeight, 80);
  EXPECT_TRUE(questionLayout(108, {}).wordWrap);
  EXPECT_EQ(questionLayout(42, {}).buttonHeight, 33);
  for (int code : {15, 16, 21, 99}) EXPECT_TRUE(questionLayout(code, {}).showBackground);
  EXPECT_FALSE(questionLayout(57, {}).showBackground);
  EXPECT_TRUE(questionLayout(116, {}).keepWindowEnabled);
}

TEST(QuestionLayout, LeadingLineBreaksByLengthAndLines) {
  struct Row {
    QString text;
    bool waiting;
    const char* prefix;
  };
  // The separators are part of the length: 149 letters and one "|" make 150 characters. The
  // expected lead shrinks as texts grow, with two line breaks at 150, one at 250 and none at 350,
  // unless waiting is set, which gives the 350 one line break.
  const QString x150 = QString(149, 'a') + "|";
  const QString x250 = QString(248, 'a') + "||";
  const QString x350(350, 'a');
  // Only nine characters, but four separators make five lines, and the lead is dropped. Line count
  // therefore matters as well as length.
  const QString fourLines = "a|b|c|d|e";
  const Row rows[] = {
      {x150, false, "\r\n\r\n"}, {x250, false, "\r\n"},  {x350, false, ""},
      {x350, true, "\r\n"},      {fourLines, false, ""}, {"a\r\nb|c", false, "\r\n\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.left(20).toStdString());
    // The copy is needed because replace changes the string it is called on and row is const. Line
    // breaks already in the text, as in "a\r\nb|c", stay as they are.
    QString expected = row.prefix + QString(row.text).replace("|", "\r\n");
    EXPECT_EQ(getImprovedText(row.text, row.waiting), expected);
  }
  // One separator still leaves room for a leading line break; with three, as in the next check,
  // there is none.
  EXPECT_EQ(getImprovedText2("a|b"), "\r\na\r\nb");
  EXPECT_EQ(getImprovedText2("a|b|c|d"), "a\r\nb\r\nc\r\nd");
}
