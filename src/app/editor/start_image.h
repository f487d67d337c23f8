#pragma once
// The workout's start image as the editor's "..." button chooses it
// (btEditorStartImageClick), without widgets: the folder the open-file
// dialog starts in, and the path the edit then shows. Main thread only.

#include <QString>

struct TStartImageFolders {
  QString appPath;     // installation folder, trailing delimiter
  QString appPathRef;  // data root, trailing delimiter
};

class TEditorStartImage {
public:
  // The dialog's start: the folder of the image the edit names ("./" and
  // the stored placeholders read as the data root and the installation),
  // else that of playlist 2's first entry when it is no pause, else that of
  // the workout's file, else the installation's "images" folder.
  static QString startFolder(const QString& editText, const QString& playList2First, const QString& workoutFile,
                             const TStartImageFolders& folders);
  // The chosen image as the edit keeps it: a full path, which the workout's
  // file stores beside the workout by its name and elsewhere with the
  // "{programData}" and "{appPath}" placeholders (the ride shows the image
  // from the path in memory, so no placeholder stands there). Empty: none
  // chosen, the edit keeps its text.
  static QString chosenPath(const QString& chosen);
  // The dialog's title (text 4013).
  static QString dialogTitle();
};
