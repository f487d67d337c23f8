#include "app/program/start_page_wiring.h"

#include "app/connections/connections_page.h"
#include "app/connections/rider_profiles.h"
#include "app/display/workout_of_the_day_previews.h"
#include "app/layout/main_layout.h"
#include "app/layout/resize_chain.h"
#include "app/layout/start_page_layout.h"
#include "app/layout/window_scale.h"
#include "app/library/workout_of_the_day.h"
#include "app/program/app_context.h"
#include "app/program/connections_page_wiring.h"
#include "app/program/content_wiring.h"
#include "app/settings/preference_page.h"
#include "app/settings/start_greeting_page.h"
#include "app/shell/crash_resume.h"
#include "app/shell/page_controller.h"
#include "app/shell/spindora_f.h"
#include "app/shell/wizard_open_last_button.h"
#include "foundation/format_settings.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "model/rider/rider_list.h"
#include "model/workout/display_exercise_base.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace {

bool configTicked(TSpindoraF& window, const char* name, bool fallback) {
  const auto* box = window.findChild<QCheckBox*>(name);
  return box ? box->isChecked() : fallback;
}

// Tells when a rider box's workout chart shows or hides.
class TChartShownWatch : public QObject {
public:
  TChartShownWatch(QObject* parent, std::function<void()> changed)
      : QObject(parent), changed(std::move(changed)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) changed();
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> changed;
};

}  // namespace

TStartPageWiring::TStartPageWiring(TStartPageWiringParts parts) : p(parts) {
  wireLayout();
  wireGreeting();
  wirePreferences();
}

TStartPageWiring::~TStartPageWiring() {
  if (p.preferences) {
    TPreferencePorts& ports = p.preferences->wiredPorts();
    ports.redrawGreeting = nullptr;
    ports.layoutStartPage = nullptr;
    ports.layoutStartPageLater = nullptr;
    ports.showNewButtons = nullptr;
  }
  if (TRiderProfiles* profiles = p.connections.profiles()) profiles->hooks().displayRiderHello = nullptr;
  p.layout.chain().setPageRoutine(TLayoutPage::wizard, {});
}

void TStartPageWiring::wireLayout() {
  TStartPageLayoutPorts ports;
  TAppContext& c = p.context;
  // The header picture is drawn by iStartPage (TContentWiring places it);
  // the store names controls of other pages that were never built.
  ports.built = [this](const QString& control) {
    return control == "iWizardPic" || p.layout.adapter().widget(control) != nullptr;
  };
  ports.phoneMode = [&c] { return c.view.phoneMode; };
  ports.xwidth = [this] { return p.layout.scale().getXWidth(); };
  ports.xheight = [this] { return p.layout.scale().getXHeight(); };
  ports.lessButtons = [this] {
    return configTicked(p.window, "cbConfigLessButtonOnStartPage", true);
  };
  ports.allowRemote = [this] { return configTicked(p.window, "cbConfigAllowRemote", false); };
  ports.displayRiderHello = [this] {
    if (greeting_) greeting_->displayRiderHello();
  };
  ports.phoneStartPicture = [this] { p.content.usePhoneStartPicture(); };
  ports.drawWorkoutOfTheDay = [this](int box) {
    TRider* rider = p.connections.page() ? p.connections.page()->rider(box - 1) : nullptr;
    if (!rider || !rider->workoutOfTheDay) return;
    QString error;
    if (!p.previews.draw(box, *rider->workoutOfTheDay, error))
      throw std::runtime_error(error.toStdString());
  };
  ports.dropWorkoutOfTheDay = [this](int box) {
    TRider* rider = p.connections.page() ? p.connections.page()->rider(box - 1) : nullptr;
    if (rider) rider->workoutOfTheDay.reset();
    p.previews.show(box);
  };
  // A caption, or a label's text (the remote link's address), in the
  // window's logical units: measured in the font the control shows at the
  // current zoom, with what the control's style puts around the text.
  ports.captionWidth = [this](const QString& control) -> float {
    QString text;
    if (auto* button = p.window.findChild<QAbstractButton*>(control)) text = button->text();
    else if (auto* label = p.window.findChild<QLabel*>(control)) text = label->text();
    return text.isEmpty() ? 0.0f : shownWidth(control, text);
  };
  ports.textWidth = [this](const QString& control, const QString& text) {
    return shownWidth(control, text);
  };
  ports.setText = [this](const QString& control, const QString& text) {
    if (auto* button = p.window.findChild<QAbstractButton*>(control)) button->setText(text);
    else if (auto* label = p.window.findChild<QLabel*>(control)) label->setText(text);
  };
  ports.setStyleLookup = [this](const QString& control, const QString& style) {
    auto* box = p.window.findChild<QCheckBox*>(control);
    if (!box) return;
    box->setProperty("styleLookup", style);
    // The mark as wide as the box (20, the big one 40) at zoom 100: the
    // layout's commit sizes it at the zoom.
    box->setProperty("indicatorSide", style == "checkboxstyle_big" ? 40 : 20);
  };
  ports.selectorPictures = [this](int box) {
    return greeting_ ? greeting_->selectorPictures(box) : QStringList();
  };
  layout_ = std::make_unique<TStartPageLayout>(p.layout.store(), std::move(ports));
  watchWorkoutCharts();
  // The page's routine runs while the page is hidden too: it then only
  // notes that the page must be laid out when it is opened.
  p.layout.chain().setPageRoutine(TLayoutPage::wizard, {[] { return true; }, [this] {
                                    // The header picture behind the page's
                                    // controls, read before the phone mode
                                    // may swap it.
                                    p.content.placeStartPage();
                                    layout_->myResizeWizard(false);
                                    p.content.fitStartPicture();
                                  }});
  // The page's header picture goes by the name the layout knows.
  p.layout.store().setParent("iWizardPic", "pWizard");
  p.layout.store().setVisible("iWizardPic", false);
}

float TStartPageWiring::shownWidth(const QString& control, QString text) const {
  QWidget* widget = p.window.findChild<QWidget*>(control);
  if (!widget) return 0;
  text.remove('&');
  const double zoom = std::max(0.01, p.layout.scale().zoom());
  QFont font = widget->font();
  if (const TGeometryStore::TEntry* entry = p.layout.store().find(control); entry && entry->fontSize > 0)
    font.setPixelSize(std::max(1, int(std::lround(entry->fontSize * zoom))));
  double width = QFontMetricsF(font).horizontalAdvance(text);
  // What the control's style puts around its text, read at the font it
  // shows now: a button's frame and padding (its look may widen them),
  // a label's margins.
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    const QString shown = QString(button->text()).remove('&');
    width += std::max(0.0, button->sizeHint().width() -
                               QFontMetricsF(button->font()).horizontalAdvance(shown));
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    const QMargins margins = label->contentsMargins();
    width += margins.left() + margins.right() + 2 * label->margin() + std::max(0, label->indent());
  }
  // One pixel more: the control's two edges are rounded to pixels apart,
  // which may take one off its width.
  return float((std::ceil(width) + 1) / zoom);
}

void TStartPageWiring::watchWorkoutCharts() {
  // The library draws the workouts of the day on its own time, often after
  // the page's last pass: a box whose chart came or went places its name
  // and sport text again, or the text runs into the chart.
  for (int box = 1; box <= 2; ++box) {
    QWidget* chart = p.previews.box(box);
    if (!chart) continue;
    chart->installEventFilter(new TChartShownWatch(chart, [this, box, alive = std::weak_ptr<int>(alive)] {
      TMainThread::queue([this, box, alive] {
        if (!alive.lock()) return;
        if (box == 1) layout_->rearrangeWizardRider1();
        else layout_->rearrangeWizardRider2();
        p.layout.commit();
      });
    }));
  }
}

void TStartPageWiring::wireGreeting() {
  TAppContext& c = p.context;
  TStartGreetingPorts g;
  g.riders = [&c] { return c.riderList.get(); };
  g.slotRider = [this](int slot) -> TRider* {
    TConnectionsPage* page = p.connections.page();
    return page ? page->rider(slot - 1) : nullptr;
  };
  g.phoneMode = [&c] { return c.view.phoneMode; };
  g.finishedFormActivated = [&c] { return c.shell.finishedFormActivated; };
  g.format = [] () -> const TFormatSettings& { return TAppFormats::myFormatSettings(); };
  g.readWorkoutOfTheDay = [this](int slot) { p.workoutOfTheDay.checkWorkoutOfTheDay(slot == 1); };
  g.showRiderName = [this](int slot, const QString& name) {
    TConnectionsPage* page = p.connections.page();
    if (!page) return;
    if (auto* edit = qobject_cast<QLineEdit*>(page->control("eConnectionsRider" + QString::number(slot))))
      edit->setText(name);
  };
  g.displayRider = [this](TRider* rider, int panel) {
    if (TConnectionsPage* page = p.connections.page()) page->displayRider(rider, panel);
  };
  g.riderCheckChanged = [this](const QString& sender) {
    if (TConnectionsPage* page = p.connections.page()) page->cbConnectionsRider1Change(sender);
  };
  g.enableConnectionsSave = [this] {
    if (TConnectionsPage* page = p.connections.page()) page->markChanged();
  };
  g.chooseProfile = [this](const TSelectorChoice& choice) {
    if (TRiderProfiles* profiles = p.connections.profiles())
      profiles->chooseProfile(choice.row, choice.col, choice.riderID);
  };
  // The greeting sets the last-workout button up, then the journals may
  // turn it into "Continue last workout"; row 3 is packed for what shows.
  g.checkForCrashFiles = [this] {
    p.crashResume.checkForCrashFiles();
    p.openLast.show(p.crashResume.button());
    layout_->rearrangeWizardButtons();
  };
  g.typeFilter = [this] { return typeFilter; };
  g.setTypeFilter = [this](int index) { typeFilter = index; };
  g.sportTypeChanged = [](const QString& sportType) {
    mlog::info("Start page: sport type " + sportType);
  };
  g.inputFirstUserProfile = [this, &c] {
    p.connections.inputFirstUserProfile();
    if (!c.riderList || c.riderList->empty()) p.connections.createFirstRider();
  };
  g.chooseWorkout = [this] { p.pages.showPanel("pWorkouts"); };
  g.commit = [this] { p.layout.commit(); };
  QWidget* page = p.window.findChild<QWidget*>("pWizard");
  greeting_ = std::make_unique<TStartGreetingPage>(page, p.layout.store(), p.layout.adapter(),
                                                   c.enableCheckBoxList, std::move(g));
  greeting_->setLayout(layout_.get());
  riderTabBuilt();
  // The last-workout button's change re-packs the buttons.
  p.crashResume.setButtonChanged([this] {
    p.openLast.show(p.crashResume.button());
    layout_->rearrangeWizardButtons();
    p.layout.commit();
  });
}

void TStartPageWiring::riderTabBuilt() {
  // A rider chosen through a picture: the profile processing rebuilds the
  // page, on the main thread whoever ran it.
  if (TRiderProfiles* profiles = p.connections.profiles())
    profiles->hooks().displayRiderHello = [this, alive = std::weak_ptr<int>(alive)] {
      TMainThread::queue([this, alive] {
        if (alive.lock()) greeting_->displayRiderHello();
      });
    };
}

void TStartPageWiring::wirePreferences() {
  if (!p.preferences) return;
  TPreferencePorts& ports = p.preferences->wiredPorts();
  ports.redrawGreeting = [this] { greeting_->displayRiderHello(); };
  ports.layoutStartPage = [this] {
    layout_->myResizeWizard(false);
    p.layout.commit();
  };
  ports.layoutStartPageLater = [this] { layout_->needResizeWizard = true; };
  // The "New" workout buttons of the start page and the workouts page.
  ports.showNewButtons = [this](bool shown) {
    p.layout.store().setVisible("btExerciseNew", shown);
    p.layout.store().setVisible("btWizardOpenNew", shown);
    // The workouts page places its own buttons; the store does not show them.
    if (QWidget* button = p.window.rootLayout()->findChild<QWidget*>("btExerciseNew")) button->setVisible(shown);
    layout_->rearrangeWizardButtons();
    p.layout.commit();
  };
  if (!ports.placeStartButtons)
    ports.placeStartButtons = [this] {
      layout_->rearrangeWizardButtons();
      p.layout.commit();
    };
}

void TStartPageWiring::pageShown() {
  if (layout_->needResizeWizard) {
    layout_->myResizeWizard(true);
    // The picture's free place goes by the controls just placed (a size or
    // zoom changed while another page showed).
    p.content.fitStartPicture();
    p.layout.commit();
  }
  greeting_->displayRiderHello();
}
