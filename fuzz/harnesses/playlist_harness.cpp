// The playlists of a workout (.sptp) and the beat file: a playlist is opened
// where a workout keeps it and where a download put it, saved and read again
// (the second save must give the first file); a web page is deleted only
// among the downloads. The same bytes as a beat file: an entry added to it
// reads back, the first line of a song still wins.
#include "foundation/file_utils.h"
#include "fuzz_harness.h"
#include "media/play_list.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <memory>

namespace {

std::unique_ptr<TPlayList> open(TPlayList& list, const QString& file, const TFuzzRun& run,
                                const QString& what) {
  try {
    return list.open(file, run.appPath(), run.dataRoot(), QString(), QString(), "EN");
  } catch (const std::exception& e) {
    fuzzFinding(what + ": the playlist reader let an error escape: " + QString::fromUtf8(e.what()));
  }
}

void save(const TPlayList& list, const TPlayList* further, const QString& file, const TFuzzRun& run) {
  QDir().mkpath(QFileInfo(file).path());
  try {
    list.saveAs(file, run.appPath(), run.dataRoot(), QString(), QString(), further);
  } catch (const std::exception& e) {
    fuzzFinding("a playlist that was read cannot be saved: " + QString::fromUtf8(e.what()));
  }
}

void roundTrip(const TPlayList& list, const TPlayList* further, const TFuzzRun& run) {
  const QString first = run.dataRoot() + "saved/first.sptp";
  save(list, further, first, run);
  TPlayList back;
  const auto backFurther = open(back, first, run, "saved playlist");
  if (!back.readResult.isEmpty()) fuzzFinding("a saved playlist cannot be read again: " + back.readResult);
  const QString again = run.dataRoot() + "saved/again.sptp";
  save(back, backFurther.get(), again, run);
  fuzzExpectEqual(TFileUtils::readFileUTF8(first), TFileUtils::readFileUTF8(again),
                  "a saved playlist reads back different");
}

void playlists(const QByteArray& input, const TFuzzRun& run) {
  const QByteArray bytes = run.withSandboxPaths(input);
  for (const bool downloaded : {false, true}) {
    const QString file = run.write(downloaded ? "downloads/media/w.sptp" : "myWorkouts/w.sptp", bytes);
    TPlayList list;
    const auto further = open(list, file, run, "input");
    if (!downloaded && !QFileInfo::exists(file))
      fuzzFinding("a playlist outside the downloads was deleted");
    if (!downloaded && list.readResult.isEmpty() && list.count() > 0) roundTrip(list, further.get(), run);
  }
}

void beats(const QByteArray& input, const TFuzzRun& run) {
  const QString file = run.write("Spindora.beats", input);
  TPlayListUtils::readBeatEntries(file);
  static const QString kSong = QStringLiteral("/music/Fuzz - Song.mp3");
  const std::optional<int> before = TPlayListUtils::beatOf(kSong);
  try {
    TPlayListUtils::addBeatEntry(kSong, 123);
  } catch (const std::exception& e) {
    fuzzFinding("a beat entry cannot be added: " + QString::fromUtf8(e.what()));
  }
  TPlayListUtils::readBeatEntries(file);
  const std::optional<int> after = TPlayListUtils::beatOf(kSong);
  if (after != (before ? before : std::optional<int>(123)))
    fuzzFinding(QString("the beat entry added reads back as %1").arg(after ? QString::number(*after) : "none"));
  TPlayListUtils::formatName("128-Song.mp3", kSong);
}

}  // namespace

SPINDORA_FUZZ_HARNESS(playlist) {
  TFuzzRun run;
  playlists(input, run);
  beats(input, run);
}
