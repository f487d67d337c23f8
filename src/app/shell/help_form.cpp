/*
 * Builds the help page once, hidden, and afterwards changes only its texts, colours and geometry.
 * Controls are tied to the adapter and the store by their object names, and the layout goes
 * through the store by those same names. The constructor fills the fixed texts through translate;
 * the store, update and version lines get theirs from showVersionState, so that has to run before
 * they show anything.
 */
#include "app/shell/help_form.h"

#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "ui/geometry_adapter.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// The version line is a text the rider clicks.
class THelpLineClick : public QObject {
public:
  // parent owns the filter, so it is deleted together with the label it watches.
  THelpLineClick(QObject* parent, std::function<void()> click)
      : QObject(parent), click_(std::move(click)) {}
  // Returning false lets the label handle the event as well. The release of any mouse button
  // counts as a click.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease && click_) click_();
    return false;
  }

private:
  std::function<void()> click_;
};

// An offered update stands out in this colour.
const QColor kUpdateColour(0xA9, 0x5D, 0xE4);

// Rows of the page: a button and, where it has one, its label.
struct TRow {
  const char* button;
  const char* label;
};
// The order here is the order on the page from top to bottom, one row per entry. The names must
// match those given in the constructor, as myResizeTab reaches the controls only through them.
constexpr TRow kRows[] = {
    {"btHelpLocale", nullptr},            {"btHelpContact", nullptr},
    {"btHelpVideos", nullptr},
    {"btHelpWebsite", nullptr},           {"btHelpNewsletter", nullptr},
    {"btHelpSendLogs", "lHelpSendLogs"},  {"btHelpUpdate", "lHelpUpdate"},
    {"btHelpStore", "lHelpStore"},        {nullptr, "lHelpDownloadVersion"},
};

}  // namespace

// The parameter actions is moved from in the initialiser list, so the body has to read
// this->actions.
TFHelp::TFHelp(QWidget* parent, TGeometryStore& store, TGeometryAdapter& adapter,
               THelpActions actions)
    : store(store), adapter(adapter), actions(std::move(actions)) {
  pHelp = new QWidget(parent);
  pHelp->setObjectName("pHelp");
  pHelp->setAutoFillBackground(true);
  adapter.bind("pHelp", pHelp);
  store.setVisible("pHelp", false);
  addLink("btHelpLocale", this->actions.manual);
  addLink("btHelpContact", this->actions.contact);
  addLink("btHelpVideos", this->actions.videos);
  addLink("btHelpWebsite", this->actions.website);
  addLink("btHelpNewsletter", this->actions.newsletter);
  btHelpSendLogs = addLink("btHelpSendLogs", this->actions.sendLogs);
  lHelpSendLogs = addLabel("lHelpSendLogs");
  btHelpUpdate = addLink("btHelpUpdate", this->actions.update);
  lHelpUpdate = addLabel("lHelpUpdate");
  btHelpStore = addLink("btHelpStore", this->actions.store);
  lHelpStore = addLabel("lHelpStore");
  lHelpDownloadVersion = addLabel("lHelpDownloadVersion");
  lHelpDownloadVersion->setCursor(Qt::PointingHandCursor);
  // Reads the action at the time of the click. The new text stays until showVersionState writes
  // the version line again; without an action the line is left alone.
  lHelpDownloadVersion->installEventFilter(new THelpLineClick(lHelpDownloadVersion, [this] {
    if (!this->actions.downloadVersion) return;
    this->actions.downloadVersion();
    lHelpDownloadVersion->setText(translation::get(1828, "Updated Workout-List"));
  }));
  // Has to come after the controls are built, since it uses lHelpSendLogs without a check.
  translate();
}

// The connection keeps its own copy of action, so changing actions later does not reach a button
// already made. An empty action gives a button that does nothing.
QPushButton* TFHelp::addLink(const QString& name, const std::function<void()>& action) {
  auto* button = new QPushButton(pHelp);
  button->setObjectName(name);
  button->setCursor(Qt::PointingHandCursor);
  QObject::connect(button, &QPushButton::clicked, button, [action] {
    if (action) action();
  });
  adapter.bind(name, button);
  store.setParent(name, "pHelp");
  return button;
}

QLabel* TFHelp::addLabel(const QString& name) {
  auto* label = new QLabel(pHelp);
  label->setObjectName(name);
  label->setWordWrap(true);
  // Texts from language files are shown as they are, never as markup.
  label->setTextFormat(Qt::PlainText);
  adapter.bind(name, label);
  store.setParent(name, "pHelp");
  return label;
}

void TFHelp::translate() {
  // Looks the button up by name under pHelp; a name that is not found is skipped.
  const auto text = [this](const char* name, const QString& value) {
    if (auto* button = pHelp->findChild<QPushButton*>(name)) button->setText(value);
  };
  text("btHelpLocale", "Help");
  text("btHelpContact", "Contact");
  text("btHelpVideos", "Help videos");
  text("btHelpWebsite", "Website");
  text("btHelpNewsletter", "Newsletter");
  text("btHelpSendLogs", "Send logs");
  text("btHelpUpdate", translation::get(1559, "Update"));
  text("btHelpStore", translation::get(2317, "Open AppStore"));
  // Only the part before the first '|' is shown; a text without one is shown whole.
  lHelpSendLogs->setText(translation::get(3090, "Send us your logfile to allow us to analyse a "
                                                "problem.").section('|', 0, 0));
}

// Lays the rows out from kRows with sizes taken from the tab width and font size; tabHeight only
// sizes the page itself. With tabWidth 1000 and fontSize 20, the margin is 50, a row 52 and a
// button 300 wide, so a label beside it starts at 375 and is 575 wide. The first rows start at 50,
// 102 and 154.
void TFHelp::myResizeTab(float tabWidth, float tabHeight, float posX, float posY,
                         float fontSize, const QColor& fontColor) {
  store.setRect("pHelp", {posX, posY, tabWidth, tabHeight});
  const float margin = tabWidth * 0.05f;
  // Keeps rows at least 20 high, which takes effect for font sizes below about 7.7.
  const float rowHeight = std::max(fontSize * 2.6f, 20.0f);
  const float buttonWidth = tabWidth * 0.3f;
  float y = margin;
  for (const TRow& row : kRows) {
    float x = margin;
    if (row.button) {
      store.setRect(row.button, {x, y, buttonWidth, rowHeight * 0.85f});
      store.setFontSize(row.button, fontSize);
      x += buttonWidth + margin / 2;
    }
    // A row without a button puts its label at the left margin. Hidden controls still take up
    // their row, so the rows below do not move.
    if (row.label) {
      store.setRect(row.label, {x, y, tabWidth - x - margin, rowHeight * 0.85f});
      store.setFontSize(row.label, fontSize);
    }
    y += rowHeight;
  }
  QPalette palette = pHelp->palette();
  palette.setColor(QPalette::WindowText, fontColor);
  for (QLabel* label : pHelp->findChildren<QLabel*>()) {
    // lHelpUpdate is left out because showVersionState gives it its own colour, which a resize
    // would otherwise overwrite.
    if (label != lHelpUpdate) label->setPalette(palette);
  }
}

void TFHelp::showVersionState(const THelpVersionState& state) {
  const QString openStore = translation::get(2317, "Open AppStore");
  const QString available = translation::get(2318, "Update available");
  // A newer version counts only once the version is known; until then the page reads as having no
  // update.
  const bool newer = state.versionKnown && state.newerVersion;
  // The update button and label exist outside the store edition only.
  store.setVisible("btHelpUpdate", !state.windowsStore);
  store.setVisible("lHelpUpdate", !state.windowsStore);
  QPalette palette = lHelpUpdate->palette();
  if (newer) palette.setColor(QPalette::WindowText, kUpdateColour);
  lHelpUpdate->setPalette(palette);
  if (newer) {
    // The store edition hides the update label, so the store label has to carry the notice and the
    // version text there.
    lHelpStore->setText(state.windowsStore
                            ? openStore + ": " + available + "\n" + state.newerVersionText
                            : openStore + ".");
    lHelpUpdate->setText(available + ": \n" + state.newerVersionText);
    // The button is enabled only outside the store edition and while no download runs.
    if (!state.windowsStore && !state.downloadRunning) btHelpUpdate->setEnabled(true);
  } else {
    if (!state.windowsStore && state.downloadRunning) btHelpUpdate->setEnabled(false);
    lHelpStore->setText(openStore + ".");
    lHelpUpdate->setText(translation::get(2319, "No update available"));
  }
  QString version = translation::get(1827, "Workout-Listen-Version") + ": " +
                    TStringUtils::IntToStrFormated(state.downloadListVersion);
  // The announced version is added only when it is above zero and differs. List version 12 with 13
  // announced shows both, joined by a slash; 12 with 12 or with 0 shows one number.
  if (state.announcedDownloadVersion > 0 &&
      state.announcedDownloadVersion != state.downloadListVersion)
    version += "/" + TStringUtils::IntToStrFormated(state.announcedDownloadVersion);
  lHelpDownloadVersion->setText(version);
}
