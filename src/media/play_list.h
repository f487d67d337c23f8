#pragma once
// The playlists of a workout and their file (".sptp"): list 1 holds music
// and videos with sound, list 2 the route or picture video. Both are stored
// together in one file next to the workout, UTF-8 with byte-order mark and
// CR LF, numbers with "." whatever the locale. TPlayListUtils keeps the BPM
// of songs in the beat file "Spindora.beats" and gives the grids' row
// colours.

#include "model/workout/translation_list.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One media entry; "Pause.p" plays nothing for its duration.
class TPlayEntry {
public:
  static inline const QString kPause = QStringLiteral("Pause.p");

  QString filename;
  double duration = 0;     // seconds this entry plays
  double startPos = 0;     // seconds into the file
  double maxDuration = 0;  // seconds of the whole file
  int bpm = 0;             // 0 never set, -1 known to be missing
  QString info;
  QString group;
  TTranslationList infoTrans;

  bool isPause() const { return filename == kPause; }
};

class TPlayList {
public:
  TPlayList() = default;
  TPlayList(const TPlayList&) = delete;
  TPlayList& operator=(const TPlayList&) = delete;

  int count() const { return static_cast<int>(entries.size()); }
  TPlayEntry* operator[](int index) const { return entries[static_cast<size_t>(index)].get(); }
  TPlayEntry* add(std::unique_ptr<TPlayEntry> entry);
  void clear() { entries.clear(); }
  // Moves the entry at from to index to, the entries between shift by one;
  // indexes out of range change nothing.
  void move(int from, int to);
  // Inserts at index (clamped to 0..count).
  TPlayEntry* insert(int index, std::unique_ptr<TPlayEntry> entry);
  // Removes the entry at index; false when there is none.
  bool removeAt(int index);
  void swap(int a, int b);

  // Appends the entries of the file's first block to this list and returns
  // the entries of every further block (empty when there are none). An
  // unreadable file or number leaves its reason in readResult; a file whose
  // first line is an HTML page is deleted when it lies in the program's
  // downloads (of programData or an external device), else only refused.
  std::unique_ptr<TPlayList> open(const QString& filename, const QString& appPath,
                                  const QString& programData, const QString& externalDevice1,
                                  const QString& externalDevice2, const QString& language);
  // Writes this list as block 1 and playList2 (may be null) as block 2,
  // atomically, keeping the previous file as filename + ".bak". Throws
  // EFileError.
  void saveAs(const QString& filename, const QString& appPath, const QString& programData,
              const QString& externalDevice1, const QString& externalDevice2,
              const TPlayList* playList2) const;

  double getDuration() const;
  int getNotPauseCount() const;
  // Whether some entry's file name contains the base name of filename.
  bool foundSimilar(const QString& filename) const;
  void deleteSimilar(const QString& filename);
  // What foundSimilar looks for: the name without folder and extension.
  static QString similarName(const QString& filename);

  // Orders by maxDuration.
  static int Comparer(const TPlayEntry& a, const TPlayEntry& b);

  QString readResult;
  bool containsVideo = false;
  bool containsAudio = false;

private:
  QStringList blockLines(const QString& appPath, const QString& programData,
                         const QString& externalDevice1, const QString& externalDevice2) const;
  std::vector<std::unique_ptr<TPlayEntry>> entries;
};

// A song's display name and BPM (-1 unknown).
struct TBPMEntry {
  QString name;
  int bpm = -1;
};

class TPlayListUtils {
public:
  // The BPM frame of an MP3 file's tags (a text), nullopt when there is none;
  // throws on a file it cannot read. Unset: tags are not read.
  using TTagReader = std::function<std::optional<QString>(const QString& file)>;
  static void setTagReader(TTagReader reader);

  // Makes filename the beat file and loads it into an empty dictionary; the
  // first line of a song wins.
  static void readBeatEntries(const QString& filename);
  // Appends "filename|bpm" and CR LF to the beat file.
  static void addBeatEntry(const QString& filename, int bpm);
  // The BPM the dictionary holds for a song, nullopt when none.
  static std::optional<int> beatOf(const QString& filename);

  static TBPMEntry formatName(const QString& filename, const QString& originalFilename);
  static TBPMEntry formatName(TPlayEntry& entry);

  // Row colours (0xAARRGGBB).
  static quint32 getAudioColor() { return 0xFF3D3059; }
  static quint32 getVideoColor() { return 0xFF283D47; }
  static quint32 getImageColor() { return 0xFF2D554D; }
  static quint32 getAudioColorExists() { return 0xFF564972; }
  static quint32 getVideoColorExists() { return 0xFF415660; }
  static quint32 getImageColorExists() { return 0xFF466E66; }
};
