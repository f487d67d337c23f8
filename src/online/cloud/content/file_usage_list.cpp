/*
 * Counts how often stored files are referenced and notes in which folders copies of them lie, to
 * find copies that can go. countEntry() and addNotExistingFile() fill the list, with a negative
 * counter marking files that were only reported through the latter. isFileUsed() needs the full
 * list, because removeNonDuplicates() also drops used files with a single copy. getDuplicateDirs()
 * then names, for one item, the folders whose copy is surplus.
 */
#include "online/cloud/content/file_usage_list.h"

#include "online/cloud/content/necessary_file.h"

#include "foundation/file_utils.h"
#include "foundation/string_utils.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The folder of the copy when the placeholder was there and the file exists.
QString copyFolder(const QString& stored, std::initializer_list<const char*> placeholders,
                   const QString& folder) {
  // A blank folder setting means the place is not in use; without this test the placeholder would
  // be replaced by a root that was never set.
  if (folder.trimmed().isEmpty()) return {};
  const QString root = TFileUtils::adjustDir(folder);
  QString candidate = stored;
  for (const char* placeholder : placeholders)
    candidate = replacedFirst(candidate, TFileUtils::adjustFilenameToOS(placeholder), root);
  // An unchanged name held none of the placeholders, so an absolute path is not credited to this
  // folder even if the file exists.
  if (candidate == stored || !QFileInfo(candidate).isFile()) return {};
  return TFileUtils::getPath(candidate);
}

}  // namespace

// Compares the name exactly, case included. The list keeps ownership of the item returned.
TFileUsage* TFileUsageList::find(const QString& originalFilename) const {
  for (const auto& item : items_)
    if (item->originalFilename == originalFilename) return item.get();
  return nullptr;
}

void TFileUsageList::countEntry(const QString& originalFilename, const QString& appPath,
                                const QString& appPathRef, const QString& externalDevice1,
                                const QString& externalDevice2) {
  const QString stored = TFileUtils::adjustFilenameToOS(TStringUtils::replaceSpecialCharactersFromXML(
      TStringUtils::getSaveFilename(originalFilename, appPath, appPathRef, externalDevice1,
                                    externalDevice2)));
  // Only the first reference looks on disk; later ones raise the counter and keep the folders
  // found then.
  if (TFileUsage* known = find(stored)) {
    ++known->useageCounter;
    return;
  }
  auto usage = std::make_unique<TFileUsage>();
  usage->originalFilename = stored;
  usage->useageCounter = 1;
  usage->appPath = copyFolder(stored, {"{appPath}\\"}, appPath);
  // Both data placeholders are tried in the data folder and on each device, so
  // "{programData}\a.mp4" can be found in up to three places.
  const auto data = {"{programData}\\", "{programDataPath}\\"};
  usage->appPathRef = copyFolder(stored, data, appPathRef);
  usage->externalDevice1 = copyFolder(stored, data, externalDevice1);
  usage->externalDevice2 = copyFolder(stored, data, externalDevice2);
  items_.push_back(std::move(usage));
}

// The name is compared as given, so it must have the stored form to meet an item from
// countEntry(). A known item goes down by one, from 2 to 1 for example; a new one starts at -1
// without folders.
void TFileUsageList::addNotExistingFile(const QString& originalFilename, const QString& foundIn) {
  if (TFileUsage* known = find(originalFilename)) {
    --known->useageCounter;
    return;
  }
  auto usage = std::make_unique<TFileUsage>();
  usage->originalFilename = originalFilename;
  usage->foundIn = foundIn;
  usage->useageCounter = -1;
  items_.push_back(std::move(usage));
}

bool TFileUsageList::isFileUsed(const QString& filename) const {
  const QString folder = TFileUtils::getPath(filename), bare = TFileUtils::removePath(filename);
  for (const auto& item : items_) {
    if (item->useageCounter <= 0) continue;
    // A reference names its file without regard to case.
    if (TFileUtils::removePath(item->originalFilename).compare(bare, Qt::CaseInsensitive) != 0)
      continue;
    // The folder must match exactly, unlike the file name, so a file of the same name elsewhere
    // does not count as used.
    for (const QString* place :
         {&item->appPath, &item->appPathRef, &item->externalDevice1, &item->externalDevice2})
      if (!place->isEmpty() && *place == folder) return true;
  }
  return false;
}

void TFileUsageList::removeNonDuplicates() {
  std::erase_if(items_, [](const auto& item) {
    // Items below zero have no copies to count and would otherwise be erased here.
    if (item->useageCounter < 0) return false;
    const int places = int(!item->appPath.isEmpty()) + int(!item->appPathRef.isEmpty()) +
                       int(!item->externalDevice1.isEmpty()) +
                       int(!item->externalDevice2.isEmpty());
    return places < 2;
  });
}

bool TFileUsageList::Comparer(const TFileUsage& a, const TFileUsage& b) {
  return a.originalFilename < b.originalFilename;
}

void TFileUsageList::sort() {
  // Items with equal names keep the order in which they were added.
  std::stable_sort(items_.begin(), items_.end(),
                   [](const auto& a, const auto& b) { return Comparer(*a, *b); });
}

QStringList TFileUsage::getDuplicateDirs(int downloadDeviceM) const {
  QStringList dirs;
  const auto add = [&dirs](const QString& folder) {
    if (!folder.isEmpty()) dirs << folder;
  };
  // Such an item has no copy folders, so its own name supplies the one folder.
  if (useageCounter < 0) {
    add(TFileUtils::getPath(originalFilename));
    return dirs;
  }
  if (downloadDeviceM < 0 || downloadDeviceM > 2) return dirs;
  // The places 0 (program or data folder), 1 and 2 (the devices); a copy in
  // the program folder counts as one but is never surplus.
  const bool has[3] = {!appPath.isEmpty() || !appPathRef.isEmpty(), !externalDevice1.isEmpty(),
                       !externalDevice2.isEmpty()};
  const QString folder[3] = {appPathRef, externalDevice1, externalDevice2};
  const int preferred = downloadDeviceM;
  // Gives the two remaining places in ascending order: 1 and 2 for 0, 0 and 2 for 1, 0 and 1 for
  // 2.
  const int first = preferred == 0 ? 1 : 0, second = preferred == 2 ? 1 : 2;
  if (has[preferred]) {
    // Every other copy goes.
    add(folder[first]);
    add(folder[second]);
  } else if (has[first] && has[second]) {
    // No copy where wanted: the later of the other two goes.
    add(folder[second]);
  }
  return dirs;
}
