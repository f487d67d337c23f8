#pragma once
// The play-files library: the media files (music, videos, pictures) of the
// downloads media folder, the user's media folder and the two external
// device folders, from which the rider fills the playlists. Each file gets
// a display name, a group (its folder), a BPM, its type and its duration.
// Durations come from the known-media file "Spindora.sptf" of the data
// root, from duration lists ("*.sptf") lying in the scanned folders, or are
// measured by a background worker.
//
// Threads: everything runs on the main thread except the worker, which
// only measures. Its results reach the main thread in batches of ten new
// durations; the main thread alone changes the list and the known files and
// writes "Spindora.sptf". A new read or the close cancels the worker and
// waits for it; batches handed over before that are dropped.

#include "media/play_list.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TWorkerThread;

// One row of the play-files grid.
struct TPlayFileRow {
  enum TColumn { name = 0, group, bpm, type, duration, filename, columnCount };
  QString cells[columnCount];
  quint32 colour = 0;
};

// The durations known by file: the known-media file's (written back) and
// the folder lists' (never written). Main thread only.
class TKnownMediaFiles {
public:
  // Empties the lists and reads the known-media file (nothing when missing).
  // Blank lines, lines without "|" and durations that are no whole number
  // above 0 are skipped; the lines after them are read.
  void read(const QString& file);
  // Writes the known files, UTF-8 with byte-order mark, CR LF; the previous
  // file stays as file + ".bak". A failure is only logged; false then.
  bool write(const QString& file) const;
  // A folder's duration list: the path from the third character to the last
  // "|", below the list's folder. Throws EFileError when it cannot be read.
  void readFolderList(const QString& listFile);
  // Seconds from the folder lists first, then the known files; -1 unknown.
  int duration(const QString& file) const;
  void append(const QString& file, int seconds);
  // Replaces the duration of a known file when seconds > 0.
  void update(const QString& file, qint64 seconds);
  void clear();

  QStringList files;
  QVector<int> durations;
  QStringList toolFiles;
  QVector<int> toolDurations;
};

struct TPlayFilesSettings {
  QString programDataDirectory;  // the data root as configured
  QString myMediaDirectory;      // the user's media folder; blank: none
  QString externalDevice1, externalDevice2;  // empty: none
  QString riderType;             // the first active rider's sport; empty: none
  bool narrowWindow = false;     // below 1400: font size 10
};

struct TPlayFilesPorts {
  std::function<TPlayFilesSettings()> settings;
  // The known-media file, "Spindora.sptf" in the data root.
  std::function<QString()> knownMediaFile;
  // Seconds of a media file, -1 when it cannot be measured; runs on the worker.
  std::function<double(const QString& file)> measure;
  std::function<void(const QString& text)> showError;
  // The grid's rows were rebuilt or appended to.
  std::function<void()> rowsChanged;
  // The duration cells of these rows (0-based) changed.
  std::function<void(const std::vector<int>& rows)> durationsChanged;
  // The last read of the library copies the video catalogue's texts into
  // the whole list.
  std::function<void(TPlayList& list)> addVideoInfoToAll;
  // Measuring every play file: the grid row (0-based) now measured, then
  // the end of the run, also when it was cancelled. Main thread.
  std::function<void(int row)> measuringRow;
  std::function<void()> allMeasured;
};

class TPlayFilesLibrary {
public:
  static constexpr int kWriteBatch = 10;

  explicit TPlayFilesLibrary(TPlayFilesPorts ports);
  ~TPlayFilesLibrary();
  TPlayFilesLibrary(const TPlayFilesLibrary&) = delete;
  TPlayFilesLibrary& operator=(const TPlayFilesLibrary&) = delete;

  // The whole library: the user's folder, then the downloads media folder.
  void readPlayFiles();
  void readPlayFilesFromDirectory(const QString& folder, const QString& groupPrefix,
                                  bool finalPass, bool afresh);
  // Starts the worker for the files still without a duration.
  void getUnknownDurations();
  // Measures every play file but the pictures again, first row to last:
  // known durations are replaced, new ones added, and a file that cannot be
  // measured keeps the duration it has.
  void readAllPlayFileDurations();
  bool measuringAll() const { return measuringAll_; }
  // Stops the worker and waits for it; its pending batches are dropped.
  void cancelMeasuring();
  bool measuring() const;

  void readKnownMediaFiles();
  void writeKnownMediaFiles();
  int getKnownMediaFileDuration(const QString& file) const { return known.duration(file); }
  void updateKnownMediaFileDuration(const QString& file, qint64 seconds) {
    known.update(file, seconds);
  }

  // Playlist entries' files get the "exists" colour of their kind.
  void recolorPlayfiles(const std::vector<const TPlayList*>& lists);

  QString downloadsMediaFolder() const;
  static bool pathHasFolder(const QString& path, const QString& folder);
  // Whether a video in that folder belongs to another sport than the rider's.
  static bool otherSportsVideo(const QString& riderType, const QString& path);
  static QString bareName(const QString& file);

  TPlayList playfileList;
  std::vector<TPlayFileRow> rows;
  QStringList bpmList;
  bool hasMetronomeFiles = false;
  TKnownMediaFiles known;
  // Files still without a duration (grid row, 0-based).
  struct TWaiting {
    QString filename;
    int row = 0;
  };
  std::vector<TWaiting> waiting;

private:
  struct TMeasured {
    int row = 0;
    QString filename;
    int seconds = 0;
  };
  void startMeasuring(std::vector<TWaiting> jobs, bool all);
  void applyMeasured(const std::vector<TMeasured>& batch, bool write);
  void endMeasuringAll();
  void addRow(const QString& file, const QString& folder, const QString& groupPrefix,
              const TPlayFilesSettings& s);
  QString groupOf(const QString& file, const QString& folder, const QString& prefix,
                  const TPlayFilesSettings& s, QString& mark) const;

  TPlayFilesPorts p;
  std::unique_ptr<TWorkerThread> worker;
  std::shared_ptr<std::atomic<bool>> cancelToken;
  bool measuringAll_ = false;
};

// The grid's filter drop-downs and conditions.
class TPlayFilesFilters {
public:
  // "40-45" style band of a BPM text, with leading zeros for sorting.
  static QString bpmBand(const QString& bpm);
  static QStringList bpmValues(const QStringList& bpmList);
  static QStringList nameValues(const std::vector<TPlayFileRow>& rows);
  static QStringList groupValues(const std::vector<TPlayFileRow>& rows);
  // The condition a chosen value sets; empty removes the filter.
  static QString condition(int column, const QString& value);
  // Whether a cell passes a condition.
  static bool passes(const QString& cell, const QString& condition);
};
