/*
 * Works out what the start page shows for up to two riders: the greeting line, two rider boxes,
 * the pictures for choosing another rider and the entry of the exercise type filter. The view is
 * built from the rider list and two rider slots, each with an active flag. The selector pictures
 * carry tags that are later read back into a list row and a slot. Nothing is kept between calls,
 * but building the view can write a substitute name into a nameless rider.
 */
#include "app/settings/start_greeting.h"

#include "app/connections/profile_values.h"
#include "foundation/translation.h"
#include "model/rider/rider_list.h"

namespace {

// The sport types of the type filter, in the order of the type boxes.
const char* const kFilterSports[] = {"MTB", "Road", "Triathlon", "Rower", "Swim", "Kayak", "Ski"};

// Trimming drops the space that an empty name would leave at the end.
QString hello(const QString& name) {
  return (translation::get(1217, "Hello") + " " + name).trimmed();
}

}  // namespace

// Callers test this before they dereference a slot, so a null slot and an empty rider count alike
// as a free slot.
bool TStartGreeting::present(const TRider* rider) {
  return rider != nullptr && !rider->isEmpty();
}

QString TStartGreeting::greetingText(const TGreetingRiders& in) {
  const bool any = in.riders != nullptr && in.riders->countNotEmpty() > 0;
  if (!any) return translation::get(1255, "Create Rider") + ":";
  const bool a1 = in.active1 && present(in.rider1);
  const bool a2 = in.active2 && present(in.rider2);
  // The question for two riders has its own text number, so a translation can word it differently
  // from the one for a single rider.
  if (a1 && a2)
    return hello(in.rider1->name) + " " + translation::get(1219, "and") + " " + in.rider2->name +
           ", " + translation::get(1254, "what is your next step?");
  const QString question = translation::get(1218, "what is your next step?");
  if (a1) return hello(in.rider1->name) + ", " + question;
  if (a2) return hello(in.rider2->name) + ", " + question;
  return hello(translation::get(1220, "Pal")) + ", " + question;
}

TGreetingView TStartGreeting::build(const TGreetingRiders& in, const TFormatSettings& format) {
  TGreetingView view;
  if (in.riders == nullptr) return view;
  QStringList shown;
  const std::array<TRider*, 2> slotRiders{in.rider1, in.rider2};
  const std::array<bool, 2> active{in.active1, in.active2};
  for (size_t b = 0; b < 2; ++b) {
    TRider* rider = slotRiders[b];
    if (!present(rider)) continue;
    // The name is written to the rider itself, so the greeting built further down uses it too.
    if (rider->name.isEmpty()) rider->name = kNamelessRider;
    TGreetingBox& box = view.boxes[b];
    box.visible = true;
    box.slotRider = true;
    box.name = rider->name;
    box.info = rider->getShortInfo(format);
    box.tag = b == 0 ? "RIDER1" : "RIDER2";
    box.riderID = rider->riderID;
    box.checked = active[b];
    // Both slots are noted before any free box is filled, which keeps a rider from being offered
    // beside itself.
    shown << rider->riderID;
  }
  // A free box offers a stored rider that no box shows yet (never box 2 in
  // phone mode, where one rider rides).
  for (size_t b = 0; b < 2; ++b) {
    TGreetingBox& box = view.boxes[b];
    if (box.visible || (b == 1 && in.phoneMode)) continue;
    TRider* other = in.riders->getNotContains(shown);
    if (other == nullptr) continue;
    if (other->name.isEmpty()) other->name = kNamelessRider;
    box.visible = true;
    box.name = other->name;
    box.info = other->getShortInfo(format);
    box.tag = other->riderID;
    box.riderID = other->riderID;
    box.checked = false;
    shown << other->riderID;
  }
  // A ticked first box that stands alone can't be clicked.
  view.boxes[0].clickable = view.boxes[1].visible || !view.boxes[0].checked;
  view.createFirstRider = !view.boxes[0].visible && !view.boxes[1].visible;
  view.greeting = greetingText(in);
  const int count = int(in.riders->size());
  for (size_t b = 0; b < 2; ++b) {
    const bool otherHidden = !view.boxes[1 - b].visible;
    // Pictures appear only if there is someone else to pick: with two riders both on show there
    // are none, but with two riders and one box hidden the visible box gets them.
    if (view.boxes[b].visible && (count > 2 || (count > 1 && otherHidden)))
      view.selectors[b] = selector(*in.riders, int(b) + 1, slotRiders[b], view.boxes[b].tag);
    if (view.selectors[b].size() > 1) view.exercisesVisible = false;
  }
  return view;
}

std::vector<TSelectorPicture> TStartGreeting::selector(const TRiderList& riders, int box,
                                                       const TRider* slotRider,
                                                       const QString& boxTag) {
  int selected = -1;
  for (int i = 0; i < int(riders.size()); ++i) {
    const TRider* rider = riders[size_t(i)].get();
    // A slot rider is found by pointer, an offered one by its ID, which is then the box's tag. If
    // several rows match, the last wins.
    if ((slotRider != nullptr && rider == slotRider) || rider->riderID == boxTag) selected = i;
  }
  std::vector<TSelectorPicture> pictures;
  for (int i = 0; i < int(riders.size()); ++i) {
    const TRider& rider = *riders[size_t(i)];
    TSelectorPicture picture;
    picture.index = i;
    picture.hint = rider.name;
    picture.selected = i == selected;
    picture.riderID = rider.riderID;
    // Box 2 and row 5 give "2-5"; the selected picture gets no such tag.
    if (!picture.selected) picture.tag = QString::number(box) + "-" + QString::number(i);
    pictures.push_back(picture);
  }
  return pictures;
}

// Takes "2-5" apart into row 5 and slot code -2; the prefix "1-" gives -1. The row is checked
// against the list as it is now, and a tag without a dash or with a bad row gives no choice.
std::optional<TSelectorChoice> TStartGreeting::readSelectorTag(const QString& tag,
                                                               const TRiderList& riders) {
  const int dash = tag.indexOf('-');
  if (dash < 0) return std::nullopt;
  bool ok = false;
  const int row = tag.mid(dash + 1).toInt(&ok);
  if (!ok || row < 0 || row >= int(riders.size())) return std::nullopt;
  return TSelectorChoice{row, tag.startsWith("1-") ? -1 : -2, riders[size_t(row)]->riderID};
}

// Indices 1, 1 and 2 give 4 + 7 + 3 + 2 = 16, which is "Road-Advanced (Long)". A negative index
// counts as 0.
int TStartGreeting::typeFilterEntry(const TRider& rider) {
  const int t = TProfileValues::typeIndex(rider.typeStr);
  const int l = TProfileValues::levelIndex(rider.levelStr);
  const int d = TProfileValues::focusIndex(rider.distStr);
  return 4 + 7 * std::max(t, 0) + 3 * std::max(l, 0) + std::max(d, 0);
}

// With two active bike riders the second one's entry is taken if their type, level or distance
// differ, else the current entry stays. A bike rider in slot 1 counts even when inactive, as long
// as slot 2 holds no bike rider.
int TStartGreeting::typeFilterIndex(int current, const TRider* rider1, bool active1,
                                    const TRider* rider2, bool active2) {
  const bool bike1 = present(rider1) && rider1->isBike();
  const bool bike2 = present(rider2) && rider2->isBike();
  if (bike1 && (active1 || !bike2)) {
    if (bike2 && active2) {
      const bool differ = rider1->typeStr != rider2->typeStr ||
                          rider1->levelStr != rider2->levelStr ||
                          rider1->distStr != rider2->distStr;
      return differ ? typeFilterEntry(*rider2) : current;
    }
    return typeFilterEntry(*rider1);
  }
  if (bike2 && active2) return typeFilterEntry(*rider2);
  return current;
}

// Three general entries come first, then seven per sport, so sport n starts at 3 + 7 * n. The
// arithmetic in typeFilterEntry depends on this order and count.
QStringList TStartGreeting::typeFilterItems() {
  QStringList items{"All Exercise-Types", "Common Exercises", "GPX-Exercises"};
  for (const char* sport : kFilterSports) {
    const QString s = QString::fromLatin1(sport);
    items << s + "-Beginner" << s + "-Beginner (Short)" << s + "-Beginner (Mid)"
          << s + "-Advanced" << s + "-Advanced (Short)" << s + "-Advanced (Mid)"
          << s + "-Advanced (Long)";
  }
  return items;
}

// The first slot wins when both are active; without an active rider the result is empty.
QString TStartGreeting::sportType(const TGreetingRiders& in) {
  if (in.active1 && present(in.rider1)) return in.rider1->typeStr;
  if (in.active2 && present(in.rider2)) return in.rider2->typeStr;
  return {};
}
