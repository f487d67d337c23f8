#pragma once
// Creating group sessions in the program: the workouts page's and the
// editor's group-session button, the invitation form beside the side menu,
// the upload of the workout under the session code, the host row with its
// video-chat room, and the invitation mails.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class TAnswerWiring;
class TAppContext;
class TDownloadsPageWiring;
class TExerciseLibrary;
class TExerciseLoader;
class TFInvite;
class TGroupSessionCreation;
class TGroupWiring;
class TMainLayout;
class TPageController;
class TPlayList;
class TShellServices;
class TSpindoraF;
class TVideoChatRoomBooker;

struct TGroupCreateWiringParts {
  TAppContext& context;
  TSpindoraF& window;
  TMainLayout& layout;
  TPageController& pages;
  TShellServices& services;
  TAnswerWiring& answers;
  TExerciseLoader& loader;
  TExerciseLibrary& library;
  // The window's two playlists: an invitation's workout takes them along.
  TPlayList& playList;
  std::unique_ptr<TPlayList>& playList2;
  TDownloadsPageWiring& downloadsPage;
  TGroupWiring& group;
  QComboBox*& cbConfigLanguage;
};

class TGroupCreateWiring {
public:
  explicit TGroupCreateWiring(TGroupCreateWiringParts parts);
  ~TGroupCreateWiring();
  TGroupCreateWiring(const TGroupCreateWiring&) = delete;
  TGroupCreateWiring& operator=(const TGroupCreateWiring&) = delete;

  TFInvite* invite() { return invite_.get(); }
  // The race dialog's Prepare Race: the session of a run ("RACE-<run id>"),
  // without video chat or progress. False when sessions cannot be created.
  bool createRaceSession(const QString& code);
  // The loaded workout's comment got the session's prefix, or its empty
  // author the sender, or lost them again (the upload did not start): the
  // editor shows them.
  std::function<void()> workoutFieldsChanged;
  // Where the failures of a race session's creation are shown.
  std::function<void(const QString& text)> raceSessionError;

private:
  void showGroupSessionInvitation(const QString& code);
  void placeInvite();

  TGroupCreateWiringParts parts;
  std::unique_ptr<TVideoChatRoomBooker> booker_;
  std::unique_ptr<TFInvite> invite_;
  std::unique_ptr<TGroupSessionCreation> creation_;
  bool raceRunning_ = false;  // the session being created is a race run's
  // The workout's comments before the session's prefix: put back when the
  // upload does not start, so a second Invite does not stamp twice.
  QString commentBefore_;
  QStringList commentTransBefore_;
  bool commentStamped_ = false;
  // The author the invitation gave a workout without one: taken back with
  // the prefix.
  QString authorTaken_;
};
