#pragma once
// The start page's greeting on pWizard: the greeting line, the two rider
// boxes (check box, name, info text) with the rows of small rider pictures
// under them, the create-first-rider picture and "Choose workout". It paints
// what TStartGreeting works out, switches riders on and off through the
// Rider tab's pending check boxes (btActivateRiderClick), hands a rider
// picture's click to the profile processing with the rider's ID, and looks
// for crash journals each time it rebuilds.
//
// Main thread only. Geometry through the store; TStartPageLayout places.

#include "app/settings/start_greeting.h"
#include "app/shell/start_social_images.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class TEnableCheckBoxList;
class TGeometryAdapter;
class TGeometryStore;
class TStartPageLayout;
struct TFormatSettings;

struct TStartGreetingPorts {
  std::function<TRiderList*()> riders;
  // The rider of slot 1 or 2 (the Rider tab's panels); null when free.
  std::function<TRider*(int slot)> slotRider;
  std::function<bool()> phoneMode;
  std::function<bool()> finishedFormActivated;
  std::function<const TFormatSettings&()> format;
  // The slot's workout of the day is read (and drawn) again.
  std::function<void(int slot)> readWorkoutOfTheDay;
  // A slot rider got a name: the Rider tab and the trainings page show it.
  std::function<void(int slot, const QString& name)> showRiderName;
  // Puts a stored rider onto a Rider tab panel (0 or 1).
  std::function<void(TRider* rider, int panel)> displayRider;
  // The Rider tab's rider check box handler, with who asked.
  std::function<void(const QString& sender)> riderCheckChanged;
  std::function<void()> enableConnectionsSave;
  // A rider picture was chosen: the profile processing takes the rider.
  std::function<void(const TSelectorChoice& choice)> chooseProfile;
  std::function<void()> checkForCrashFiles;
  // The workout type filter's item index.
  std::function<int()> typeFilter;
  std::function<void(int index)> setTypeFilter;
  // The sport type or the filter changed: the library is read again.
  std::function<void(const QString& sportType)> sportTypeChanged;
  std::function<void()> inputFirstUserProfile;
  std::function<void()> chooseWorkout;
  // The logical geometry onto the widgets.
  std::function<void()> commit;
};

class TStartGreetingPage {
public:
  TStartGreetingPage(QWidget* wizardPage, TGeometryStore& store, TGeometryAdapter& adapter,
                     TEnableCheckBoxList& checkBoxes, TStartGreetingPorts ports);
  ~TStartGreetingPage();
  TStartGreetingPage(const TStartGreetingPage&) = delete;
  TStartGreetingPage& operator=(const TStartGreetingPage&) = delete;

  void setLayout(TStartPageLayout* layout) { this->layout = layout; }
  // Text lying on the start picture (the greeting, the code box's caption)
  // gets a halo of the opposite shade to its words, in either look.
  static void keepReadableOnPicture(QWidget* text);

  // Rebuilds the page's content; sender: the control that asked (may be empty).
  void displayRiderHello(const QString& sender = {});
  // The rider box's check box or name (box 1 or 2) was clicked.
  void btActivateRiderClick(int box, const QString& sender);
  // A rider picture's tag ("<box>-<index>").
  void chooseRiderFromSelector(const QString& tag);
  // The names of the pictures shown under box 1 or 2.
  QStringList selectorPictures(int box) const;
  const TGreetingView& view() const { return view_; }
  QString boxTag(int box) const { return tags[size_t(box - 1)]; }
  // The page must be rebuilt when it is shown next.
  bool doDisplayRiderHello = false;
  QString sportType;

private:
  TGreetingRiders riders() const;
  void buildWidgets(QWidget* wizardPage, TGeometryAdapter& adapter);
  void paintBox(int box, const TGreetingBox& content, const QString& sender);
  void showRiderSelector(int box);
  void place(const QString& name, QWidget* widget, const QString& parent, TGeometryAdapter& a);

  TGeometryStore& store;
  TGeometryAdapter& adapter;
  TEnableCheckBoxList& checkBoxes;
  TStartGreetingPorts ports;
  TStartPageLayout* layout = nullptr;
  QPointer<QWidget> page;
  TGreetingView view_;
  std::array<QString, 2> tags{"RIDER1", "RIDER2"};
  QPointer<QLabel> hello;
  QPointer<QPushButton> exercises;
  std::array<QPointer<QFrame>, 2> boxes{};
  std::array<QPointer<QCheckBox>, 2> checks{};
  std::array<QPointer<QPushButton>, 2> names{};
  std::array<QPointer<QLabel>, 2> infos{};
  std::vector<QMetaObject::Connection> clicks;  // the buttons' clicks into this page
  QPointer<TSocialImage> createFirst;
  std::array<std::vector<QPointer<TSocialImage>>, 2> selectors;
  std::array<int, 2> selectorCount{0, 0};
  bool painting = false;
};
