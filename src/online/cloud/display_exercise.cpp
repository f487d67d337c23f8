/*
 * Groups the variants of one workout into an entry with four owning slots and picks the variant
 * that suits a purpose. addEntry finds the entry by its code, and put places the variant by its
 * media flags; deletions go through release, which also clears the slots. Choices are made by
 * firstOf, which walks the slots in one of two fixed orders and takes the first that passes a
 * test, while dynamic_cast tells local variants from downloadable ones. The list adds sorting,
 * lookup and the choice of the next plan workout.
 */
#include "online/cloud/display_exercise.h"

#include "foundation/mlog.h"
#include "model/workout/exercise.h"
#include "model/workout/rider_plan.h"
#include "online/cloud/content/download_exercise.h"

#include <algorithm>
#include <array>

namespace {

using TSlot = TDisplayExerciseBase* TDisplayExercise::*;

// The orders the choices try the slots in.
constexpr std::array<TSlot, 4> kBothVideoAudioOnly{
    &TDisplayExercise::audioVideoExercise, &TDisplayExercise::videoExercise,
    &TDisplayExercise::audioExercise, &TDisplayExercise::exerciseOnly};
// Like the array above, this names each slot exactly once; loops such as those in release and
// holds need that to reach all of them.
constexpr std::array<TSlot, 4> kBothAudioVideoOnly{
    &TDisplayExercise::audioVideoExercise, &TDisplayExercise::audioExercise,
    &TDisplayExercise::videoExercise, &TDisplayExercise::exerciseOnly};

// Whether the variant in a slot serves the asked media.
bool fits(TSlot slot, int type) {
  // type is a TDisplayExerciseType as a number. A variant with music and video also serves a
  // request for one of them, so it takes 0 to 3; a request for both (2) fits no other slot, and 4
  // fits only the workout-only slot.
  if (slot == &TDisplayExercise::audioVideoExercise) return type >= 0 && type <= 3;
  if (slot == &TDisplayExercise::videoExercise) return type == 0 || type == 3;
  if (slot == &TDisplayExercise::audioExercise) return type == 0 || type == 1;
  return type == 0 || type == 4;
}

template <class TTest>
TDisplayExerciseBase* firstOf(const TDisplayExercise& entry, const std::array<TSlot, 4>& order,
                              TTest test) {
  for (TSlot slot : order) {
    TDisplayExerciseBase* variant = entry.*slot;
    if (variant && test(slot, variant)) return variant;
  }
  return nullptr;
}

TDisplayExerciseBase* downloadable(TDisplayExerciseBase* variant) {
  return variant && !TDisplayExercise::isLocal(variant) ? variant : nullptr;
}

// -1, 0 or 1 for a group that begins with the word on one side only.
int byLeadingWord(const QString& a, const QString& b, const QString& word) {
  const bool ia = a.startsWith(word);
  const bool ib = b.startsWith(word);
  if (ia == ib) return 0;
  return ia ? -1 : 1;
}

int sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

TDisplayExercise::~TDisplayExercise() {
  // An object sitting in two slots is freed at the first; release has nulled the second by the
  // time the loop gets there.
  for (TSlot slot : kBothVideoAudioOnly) release(this->*slot);
}

bool TDisplayExercise::isLocal(const TDisplayExerciseBase* variant) {
  return dynamic_cast<const TExercise*>(variant) != nullptr;
}

TExercise* TDisplayExercise::asLocal(TDisplayExerciseBase* variant) {
  return dynamic_cast<TExercise*>(variant);
}

TDisplayExerciseBase*& TDisplayExercise::slotFor(bool containsAudio, bool containsVideo) {
  if (containsAudio && containsVideo) return audioVideoExercise;
  if (containsAudio) return audioExercise;
  if (containsVideo) return videoExercise;
  return exerciseOnly;
}

// variant must not be null. Putting the same object again has to return early, or it would be
// freed as its own predecessor. Replacing clears the old object from all its slots: if it sat as
// audio and as video and a new audio variant arrives, the video slot becomes empty.
void TDisplayExercise::put(TDisplayExerciseBase* variant) {
  TDisplayExerciseBase*& slot = slotFor(variant->containsAudio, variant->containsVideo);
  if (slot == variant) return;
  TDisplayExerciseBase* replaced = slot;
  slot = variant;
  release(replaced);
}

void TDisplayExercise::release(TDisplayExerciseBase* variant) {
  if (!variant) return;
  // Freed once, when the last slot lets go of it.
  for (TSlot slot : kBothVideoAudioOnly)
    if (this->*slot == variant) this->*slot = nullptr;
  delete variant;
}

bool TDisplayExercise::holds(const TDisplayExerciseBase* variant) const {
  // Empty slots are null too, so without this test a null variant would count as held.
  if (!variant) return false;
  for (TSlot slot : kBothVideoAudioOnly)
    if (this->*slot == variant) return true;
  return false;
}

void TDisplayExercise::removeExercise(TDisplayExerciseBase* exerciseBase) {
  // release deletes whatever it is given, so an object that no slot holds must not reach it.
  if (holds(exerciseBase)) release(exerciseBase);
}

int TDisplayExercise::getCount() const {
  // Counts kinds of use, not slots: workout only gives 1, audio only 2, separate audio and video
  // variants 3, a single combined variant 4, an empty entry 0. A count of 1 therefore means that
  // only exerciseOnly is set.
  int count = 0;
  if (hasAudioEntry()) ++count;
  if (hasVideoEntry()) ++count;
  if (audioVideoExercise) ++count;
  if (audioExercise || videoExercise || audioVideoExercise || exerciseOnly) ++count;
  return count;
}

int TDisplayExercise::getDownloadCount() const {
  int count = 0;
  for (TSlot slot : kBothVideoAudioOnly)
    if (downloadable(this->*slot)) ++count;
  return count;
}

TDisplayExerciseBase* TDisplayExercise::getHighestExerciseType() const {
  return firstOf(*this, kBothVideoAudioOnly, [](TSlot, TDisplayExerciseBase*) { return true; });
}

TDisplayExerciseBase* TDisplayExercise::getCurrentExerciseType(TDisplayExerciseType currType,
                                                               int forPlay) const {
  // Only the workout-only slot is set here, and it comes back whatever currType and forPlay ask,
  // local or not.
  if (getCount() == 1) return getHighestExerciseType();
  const int type = static_cast<int>(currType);
  const auto localFits = [type](TSlot slot, TDisplayExerciseBase* v) {
    return isLocal(v) && fits(slot, type);
  };
  const auto local = [](TSlot, TDisplayExerciseBase* v) { return isLocal(v); };
  switch (forPlay) {
    case kForShow: {
      // Fitting media count for more than being local. With AUDIO asked, a local video variant and
      // a downloadable audio one, the local pass finds nothing that fits and the second pass
      // returns the download. Only when that fails too are the media ignored, local variants
      // first.
      if (auto* v = firstOf(*this, kBothVideoAudioOnly, localFits)) return v;
      const auto downloadFits = [type](TSlot slot, TDisplayExerciseBase* v) {
        return !isLocal(v) && fits(slot, type);
      };
      if (auto* v = firstOf(*this, kBothVideoAudioOnly, downloadFits)) return v;
      if (auto* v = firstOf(*this, kBothAudioVideoOnly, local)) return v;
      return firstOf(*this, kBothAudioVideoOnly, [](TSlot, TDisplayExerciseBase*) { return true; });
    }
    case kForPlay:
      if (auto* v = firstOf(*this, kBothVideoAudioOnly, localFits)) return v;
      return firstOf(*this, kBothVideoAudioOnly, local);
    case kForDownload:
      // A combined variant stands in for an audio or video one that cannot be downloaded, but not
      // the other way round. The default branch covers both NONE and EXERCISE_ONLY.
      switch (currType) {
        case TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_AUDIO:
          if (auto* v = downloadable(audioExercise)) return v;
          return downloadable(audioVideoExercise);
        case TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_VIDEO:
          if (auto* v = downloadable(videoExercise)) return v;
          return downloadable(audioVideoExercise);
        case TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_BOTH:
          return downloadable(audioVideoExercise);
        default:
          return downloadable(exerciseOnly);
      }
    case kForLocalOnly:
      return firstOf(*this, kBothVideoAudioOnly, localFits);
    case kForExerciseOnly:
      return exerciseOnly;
    default:
      return nullptr;
  }
}

TDisplayExercise* TDisplayExerciseList::at(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

void TDisplayExerciseList::addEntry(TDisplayExerciseBase* entry) {
  if (!entry) return;
  // put may free the variant that held the slot before, so pointers to it become invalid. The
  // entry keeps the image and plan of its first variant.
  if (!entry->code.isEmpty()) {
    const QString code = entry->code.toLower();
    for (const auto& item : items_) {
      if (item->code.toLower() != code) continue;
      item->put(entry);
      return;
    }
  }
  auto item = std::make_unique<TDisplayExercise>();
  item->code = entry->code;
  item->image = entry->image;
  item->plan = entry->plan;
  item->put(entry);
  items_.push_back(std::move(item));
}

int TDisplayExerciseList::Comparer(const TDisplayExercise& a, const TDisplayExercise& b) {
  const auto type = TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE;
  TDisplayExerciseBase* va = a.getCurrentExerciseType(type, kForShow);
  TDisplayExerciseBase* vb = b.getCurrentExerciseType(type, kForShow);
  // Entries without a variant go last: with only va null the result is 1 - 0 = 1.
  if (!va || !vb) return (va == nullptr) - (vb == nullptr);
  const TExercise* ea = TDisplayExercise::asLocal(va);
  const TExercise* eb = TDisplayExercise::asLocal(vb);
  // The dates are compared as text, and two equal dates give 0 without a look at group or name.
  if (ea && eb && !ea->plannedDate.isEmpty() && !eb->plannedDate.isEmpty())
    return sign(QString::compare(ea->plannedDate, eb->plannedDate));
  if ((ea != nullptr) != (eb != nullptr)) return ea ? -1 : 1;
  // The first word that only one of the groups begins with decides: "My rides" comes before
  // "Alpine" but after "Free ride".
  for (const char* word : {"Free", "Test", "Standard", "My"})
    if (const int order = byLeadingWord(va->group, vb->group, QLatin1String(word))) return order;
  if (const int order = QString::compare(va->group, vb->group)) return sign(order);
  return sign(QString::compare(va->name.toLower(), vb->name.toLower()));
}

void TDisplayExerciseList::sort() {
  // Entries that compare equal keep their order. Indexes and grid codes taken before the sort may
  // point to other entries afterwards.
  std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
    return Comparer(*a, *b) < 0;
  });
}

QString TDisplayExerciseList::searchForFilename(const QString& filename) const {
  for (const char* suffix : {"-B", "-V", "-A", "-E"})
    if (filename.endsWith(QLatin1String(suffix))) return filename;
  try {
    // The result is index plus suffix: the video variant of the third entry gives "2-V". An object
    // in several slots is reported under the first suffix listed here.
    static const std::array<std::pair<TSlot, const char*>, 4> kSlots{{
        {&TDisplayExercise::audioVideoExercise, "-B"},
        {&TDisplayExercise::videoExercise, "-V"},
        {&TDisplayExercise::audioExercise, "-A"},
        {&TDisplayExercise::exerciseOnly, "-E"},
    }};
    for (int i = 0; i < count(); ++i) {
      for (const auto& [slot, suffix] : kSlots) {
        const TDisplayExerciseBase* variant = (*items_[static_cast<size_t>(i)]).*slot;
        if (variant && variant->filename == filename)
          return QString::number(i) + QLatin1String(suffix);
      }
    }
  } catch (const std::exception& e) {
    mlog::info("TDisplayExerciseList.searchForFilename-error: " + QString::fromUtf8(e.what()));
  }
  return QString();
}

int TDisplayExerciseList::indexOf(const TDisplayExerciseBase* variant) const {
  for (int i = 0; i < count(); ++i)
    if (items_[static_cast<size_t>(i)]->holds(variant)) return i;
  return -1;
}

int TDisplayExerciseList::getVersionLower6Count(bool onlyRatioExercise) const {
  int count = 0;
  for (const auto& item : items_) {
    // Remembers the objects met in this entry, so that one workout in two slots counts once.
    std::vector<const TDisplayExerciseBase*> seen;
    for (TSlot slot : kBothAudioVideoOnly) {
      const TExercise* exercise = TDisplayExercise::asLocal((*item).*slot);
      if (!exercise || std::find(seen.begin(), seen.end(), exercise) != seen.end()) continue;
      seen.push_back(exercise);
      if (exercise->versionNr < 6 && (!onlyRatioExercise || exercise->ratioExercise)) ++count;
    }
  }
  return count;
}

TDisplayExerciseBase* TDisplayExerciseList::getNextPlanExercise(const TRiderPlan* riderPlan) const {
  if (!riderPlan) return nullptr;
  const auto done = [riderPlan](const QString& code) {
    return !code.isEmpty() &&
           std::any_of(riderPlan->doneList.begin(), riderPlan->doneList.end(),
                       [&code](const auto& entry) { return entry->exerciseCode == code; });
  };
  std::vector<TDisplayExerciseBase*> open;
  for (const auto& item : items_) {
    if (item->plan != riderPlan->plan) continue;
    // The originalCode of a local variant is checked as well, so an entry whose own code is not in
    // the done list can still count as done.
    const TExercise* original = TDisplayExercise::asLocal(
        firstOf(*item, kBothAudioVideoOnly,
                [](TSlot, TDisplayExerciseBase* v) { return TDisplayExercise::isLocal(v); }));
    if (done(item->code) || (original && done(original->originalCode))) continue;
    TDisplayExerciseBase* local = firstOf(
        *item, kBothVideoAudioOnly, [](TSlot, TDisplayExerciseBase* v) { return TDisplayExercise::isLocal(v); });
    open.push_back(local ? local : item->getHighestExerciseType());
  }
  // For an empty range min_element returns end(), which must not be dereferenced. Among equals it
  // returns the first, so the list order decides.
  if (open.empty()) return nullptr;
  return *std::min_element(open.begin(), open.end(), [](const auto* a, const auto* b) {
    return TDisplayExerciseBaseList::Comparer(*a, *b) < 0;
  });
}

void TDisplayExercise::removeFile(const TDownloadExercise* downloadExercise, const QString& filename) {
  try {
    for (TDisplayExerciseBase* slot : {audioExercise, videoExercise, audioVideoExercise, exerciseOnly}) {
      auto* other = dynamic_cast<TDownloadExercise*>(slot);
      if (other && other != downloadExercise) other->necessaryFileList.removeFile(filename);
    }
  } catch (const std::exception& e) {
    mlog::info("TDisplayExercise.removeFile-error: " + QString::fromUtf8(e.what()));
  }
}

void TDisplayExerciseList::removeFiles(const TDownloadExercise* downloadExercise) {
  if (!downloadExercise) return;
  QStringList files;
  // The names are collected once and then tried on each entry; downloadExercise keeps its own
  // list, as removeFile skips it.
  for (const TNecessaryFile& file : downloadExercise->necessaryFileList) files << file.filename;
  for (const auto& item : items_)
    for (const QString& file : files) item->removeFile(downloadExercise, file);
}
