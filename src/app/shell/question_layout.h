#pragma once
// How the question panel looks for a question's Yes code: captions, the No
// button's style, which buttons show, the input field and the button size.
// A pure function of the code and a few facts of the window, so the whole
// table tests without widgets. Also the text preparation of panel texts.

#include <QString>

// Facts of the window the captions and visibilities depend on.
struct TQuestionFacts {
  QString modalResultString;      // the question's own text parameter
  QString rider1Name, rider2Name;  // the riders' names
  // The start page's rider name labels and whether its rider-2 box shows.
  QString wizardRider1Label, wizardRider2Label;
  bool wizardRider2Visible = false;
  QString uploadWorkoutName;  // codes 36/37: the workout of the upload
  bool rideNotStarted = true;  // no ride time yet and no route zoom step
  bool panelFullSize = false;
  bool waitingForPlatformLogin = false;
};

enum class TNoButtonStyle { lila, grey, unchanged };

enum class TQuestionInput {
  none,
  text,        // a text set here (normal colour)
  hint,        // a hint in light grey, cleared on entering
  posterText,  // left as the poster filled it
};

struct TQuestionLayout {
  QString yesCaption, okCaption, noCaption, tipCaption;
  TNoButtonStyle noStyle = TNoButtonStyle::grey;
  bool yesVisible = true, okVisible = false, noVisible = true, tipVisible = false;
  TQuestionInput input = TQuestionInput::none;
  QString inputText;  // for text and hint
  bool numberKeyboard = false;
  int buttonHeight = 33;
  bool wordWrap = false;
  bool showBackground = false;  // the full-window background picture first
  bool keepWindowEnabled = false;  // code 116: the window stays usable
  bool clearResultString = false;  // code 36/37 used the string for a caption
};

// The panel for a question with that Yes code.
TQuestionLayout questionLayout(int yesCode, const TQuestionFacts& facts);
// The question shows a third answer (OK) beside Yes and No: the panel's
// geometry puts its buttons in quarters instead of thirds.
bool threeAnswerQuestion(int yesCode);
// The panel for an information: OK only.
TQuestionLayout infoLayout();

// Leading line breaks by length and line count; "|" becomes CR LF.
QString getImprovedText(const QString& text, bool waitingForPlatformLogin);
QString getImprovedText2(const QString& text);
