#pragma once
// File names, folders and whole-file reading and writing.
//
// Stored file names (in workouts, playlists, download lists) keep the form the
// files were written in: a root placeholder ("{appPath}\", "{programData}\",
// "{programDataPath}\") and "\" as delimiter, so files stay portable between
// installations. TFileUtils turns them into native paths when resolving and
// accepts both delimiters when reading. Folder roots passed in (appPath,
// appPathRef, externalDevice1/2) end in a delimiter.

#include "foundation/date_time.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// A file could not be read or written.
class EFileError : public std::runtime_error {
public:
  explicit EFileError(const QString& message)
      : std::runtime_error(message.toStdString()) {}
};

// One file found by a listing.
class TFileInfo {
public:
  TFileInfo(QString name, QString directory)
      : name(std::move(name)), directory(std::move(directory)) {}
  QString name;       // without folder
  QString directory;  // the folder as listed, ending in a delimiter
  QString getFilename() const;
};

// Owning list of listed files. The comparers are "less than" functions for
// sort(); all compare by character code (case-sensitive).
class TFileInfoList : public std::vector<std::unique_ptr<TFileInfo>> {
public:
  using TComparer = bool (*)(const TFileInfo&, const TFileInfo&);
  // directory, then name, both ascending.
  static bool ComparerASC(const TFileInfo& a, const TFileInfo& b);
  // directory ascending, then name descending.
  static bool ComparerDESC(const TFileInfo& a, const TFileInfo& b);
  // directory ascending; then names carrying a 2020s date ("_202…" or
  // "-202…") newest first by the text from "202" on; else name descending.
  static bool ComparerDESCDate(const TFileInfo& a, const TFileInfo& b);

  void add(const QString& name, const QString& directory);
  void sort(TComparer comparer);
};

// One entry of the save/open panel's folder listing.
class TDirInfo {
public:
  TDirInfo(QString name, int fileCount) : name(std::move(name)), fileCount(fileCount) {}
  QString name;        // ".", ".." or the sub-folder's full path
  int fileCount = -1;  // matching files, -1 when not counted
};

class TDirInfoList : public std::vector<std::unique_ptr<TDirInfo>> {
public:
  // by name, character code order.
  static bool Comparer(const TDirInfo& a, const TDirInfo& b);
  void add(const QString& name, int fileCount);
};

class TFileUtils {
public:
  TFileUtils() = delete;

  // --- data folders -------------------------------------------------------
  // The installation folder (shipped content, "docs/"): the program's share
  // folder "<prefix>/share/spindora/" when it exists, else the folder of the
  // program file. Ends in "/".
  static QString getDefaultAppPath();
  // The default data root: the user's documents folder + "Spindora/".
  static QString getDefaultAppPathRef();
  // Creates the folder (and its parents) when missing, readable only by the
  // user: the data root holds platform logins. True when it exists afterwards.
  static bool createPrivateDir(const QString& dir);

  // --- placeholders and folders -------------------------------------------
  // Resolves a stored name to the first candidate that exists; the stored name
  // unchanged when none does; empty for an empty name.
  static QString searchFilename(const QString& filename, const QString& appPath,
                                const QString& appPathRef, const QString& externalDevice1,
                                const QString& externalDevice2);
  // As searchFilename, but empty when no candidate exists.
  static QString searchFilenameElseEmpty(const QString& filename, const QString& appPath,
                                         const QString& appPathRef,
                                         const QString& externalDevice1,
                                         const QString& externalDevice2);
  // As searchFilename, but a candidate exists when it is a key of filelist
  // (any container with contains()); the installation-to-data-root candidate
  // is not tried.
  template <class TKeys>
  static QString searchFilenameX(const QString& filename, const QString& appPath,
                                 const QString& appPathRef, const QString& externalDevice1,
                                 const QString& externalDevice2, const TKeys& filelist) {
    const QStringList candidates = filenameCandidates(filename, appPath, appPathRef,
                                                      externalDevice1, externalDevice2, false);
    for (const QString& candidate : candidates)
      if (filelist.contains(candidate)) return candidate;
    return filename;
  }
  // A stored name in this system's form, whether or not the file exists:
  // "{appPath}\" becomes the installation folder, "{programData}\" and
  // "{programDataPath}\" the data root (first occurrence each), every "\"
  // the platform's delimiter.
  static QString nativeFilename(const QString& filename, const QString& appPath,
                                const QString& appPathRef);
  // The candidates searchFilename tries, in order, already in native form.
  static QStringList filenameCandidates(const QString& filename, const QString& appPath,
                                        const QString& appPathRef,
                                        const QString& externalDevice1,
                                        const QString& externalDevice2, bool withAppPathInRef);

  // The user's downloads folder (no trailing delimiter).
  static QString getAppSharedDownloadsPath(const QString& appPathRef);
  // Nothing to list on this platform.
  static void listSDUSB() {}
  // Creates every missing level of the path and logs what it found and made.
  // Returns the notes it logged (empty when the folder existed already).
  static QString checkDirSequence(const QString& completeDir);

  // --- confinement ------------------------------------------------------------
  // Whether filename lies inside one of folders (empty ones are skipped) once
  // both are resolved: "." and ".." removed and symbolic links followed as far
  // as the path exists. File names taken from file content pass it before the
  // program deletes or opens what they name.
  static bool isInsideFolders(const QString& filename, const QStringList& folders);
  // The folders of what the program downloaded ("downloads" in the data root
  // and in the external devices' folders; empty roots are left out): the only
  // ones where it deletes a file because its content is broken.
  static QStringList downloadFolders(const QString& appPathRef, const QString& externalDevice1,
                                     const QString& externalDevice2);

  // --- path texts (nothing is looked up on disk) ----------------------------
  static QString adjustDir(const QString& dir);
  static QString adjustFilenameToOS(const QString& filename);
  static QString getPath(const QString& filename);
  static QString removePath(const QString& filename);
  static QString getSuffix(const QString& filename);
  static QString removeSuffix(const QString& filename);
  static QString removeOneDir(const QString& dir);
  static QString removeLeadingTrailingDelimiter(const QString& directory);
  static QStringList splitPathParts(const QString& filename);
  static bool isDirectoryNotation(const QString& dir);

  // --- masks and file lists -----------------------------------------------
  // The masks of a mask text: ";"-separated, or a file-dialog filter
  // ("desc|masks|desc|masks"). Empty masks are skipped.
  static QStringList parseMasks(const QString& mask);
  // "*", "?" and "[set]" ("[!set]", ranges) matching without regard to case;
  // "*.*" matches every name, also one without a dot.
  static bool matchesMask(const QString& text, const QString& mask);

  static void getFileList(TFileInfoList& result, const QString& directory, const QString& mask,
                          bool topDirOnly);
  static void getFileListExt(TFileInfoList& result, const QString& directory,
                             const QStringList& maskList, bool topDirOnly);
  // Masks are matched against the full path.
  static void getFileListLongMask(TFileInfoList& result, const QString& directory,
                                  const QString& mask, bool topDirOnly);
  static void getFileListExtLongMask(TFileInfoList& result, const QString& directory,
                                     const QStringList& maskList, bool topDirOnly);

  // --- reading and writing ------------------------------------------------
  // The file's lines as UTF-8 (windows-1252 when it is not UTF-8). A missing
  // file is looked for under a changed name (see the .cpp); empty when not
  // found. Throws EFileError when the file cannot be read.
  static QStringList readFileUTF8(const QString& filename);
  // As readFileUTF8, but a failure gives the single line "Can´t open file: "
  // + name, and the unreadable file is moved aside to name + ".crash".
  static QStringList readFileUTF8Safe(const QString& filename);
  // ".zip" names: the lines of the archive's first entry; nullopt (and a log
  // line) when the archive cannot be opened (an archive without entries is
  // one); throws EFileError when the entry cannot be read or exceeds 200 MB.
  // Other names: readFileUTF8.
  static std::optional<QStringList> readFileUTF8FromZip(const QString& filename);
  static QString readFileToString(const QString& filename);
  // The lines readFileUTF8 gives for a file holding bytes.
  static QStringList linesOfBytes(const QByteArray& bytes);
  // The bytes writeFile2 writes for lines.
  static QByteArray bytesOfLines(const QStringList& lines);
  // UTF-8 with byte-order mark, CR LF after every line; replaces the file
  // atomically. Throws EFileError; creates no folder.
  static void writeFile(const QString& filename, const QString& line);
  static void writeFile2(const QString& filename, const QStringList& lines);
  // As writeFile2, for the bytes of a file built in one piece.
  static void writeBytes(const QString& filename, const QByteArray& bytes);
  // As writeFile2, for files that may hold logins: readable by the user alone
  // from their creation on (written beside under a name made with mode 0600,
  // synced and renamed over the old file, whose mode does not carry over).
  static void writePrivateFile2(const QString& filename, const QStringList& lines);
  static void writePrivateBytes(const QString& filename, const QByteArray& bytes);
  // Base64 in lines of 76 characters separated by CR LF; empty for a missing
  // file.
  static QString getBase64(const QString& filename);
  static QString getBase64BinaryFile(const QString& filename);
  static void encodeFileBase64(const QString& filename, const QString& newFilename);
  // gzip into filename + ".gz"; true when done or already there.
  static bool gzFile(const QString& filename);

  // --- folder statistics and clean-up -------------------------------------
  static int getFileCount(const QString& dir);
  static int getFileCountRecursive(const QString& path);
  static qint64 getDirSize(const QString& dir, bool subdir);
  static qint64 getDiskFree(const QString& path);
  static qint64 getFileSize(const QString& filename);
  static qint64 getFileSizeX(const QString& filename, bool skipIfNecessary);
  // Last write time (local); 0 when the file is missing.
  static TDateTime getFileChangeDate(const QString& filename);
  // The save/open panel's listing; the caller owns the result.
  static std::unique_ptr<TDirInfoList> getDirectories(const QString& path, const QString& mask);
  static bool removeFiles(const QString& path, const QString& filter);
  static bool removeFilesButX(const QString& path, const QString& filter, int remainFiles);

  // --- media types ----------------------------------------------------------
  static bool isAudio(const QString& filename);
  static bool isVideo(const QString& filename);
  static bool isAudioOrVideo(const QString& filename);
  static bool isImage(const QString& filename);
  static QString getImageExtensions();
  static QString getImageExtensionsForOpenDlg();
};
