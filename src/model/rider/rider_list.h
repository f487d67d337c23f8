#pragma once
// All riders of the installation, in insertion order. The main window owns
// the list for the whole run.
//
// The platform token store lives here: a token stored for one rider reaches
// every rider of the list with the same e-mail address (one account). Its
// operations take TRiderLock, because the workout-of-the-day fetch stores and
// reads tokens on a background thread.

#include "foundation/config_list.h"
#include "foundation/format_settings.h"
#include "model/rider/rider.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

class TRiderList : public std::vector<std::unique_ptr<TRider>>, public TConfigSectionWriter {
public:
  TRiderList() = default;
  TRiderList(const TRiderList&) = delete;
  TRiderList& operator=(const TRiderList&) = delete;

  // Set by every store operation; the cloud mirror clears it after writing
  // the tokens to the cloud or applying tokens read from it.
  std::atomic<bool> changedPlatformToken{false};

  TRider* add(std::unique_ptr<TRider> rider);

  // ---- Queries ---------------------------------------------------------------------
  TRider* getRider(const QString& riderID) const;
  // The first rider that is not empty and whose id is not in list.
  TRider* getNotContains(const QStringList& list) const;
  int countNotEmpty() const;
  int countNotEmptyDevice() const;
  bool hasDifferentTypeOfRider() const;

  // ---- Connections file --------------------------------------------------------------
  // Appends the rider section to the lines of the connections file being
  // built (TConfigList::saveAs calls it). Changes the riders only by moving a
  // lone second cadence sensor into the first slot.
  void save(QStringList& myFile, const TFormatSettings& myFormatSettings) const override;
  // Appends the riders stored in filename; plan files are looked for in
  // appPathRef (ending with a separator). Returns an error text, empty on
  // success.
  QString read(const QString& filename, const QString& appPathRef,
               const TFormatSettings& myFormatSettings, bool wattAdjustModeDefault);

  // ---- Texts ---------------------------------------------------------------------------
  // Writes the yearly totals of all riders to the log.
  void logRiderWorkouts() const;

  // ---- Platform token store --------------------------------------------------------------
  void setPlatformRefreshToken(TPlatform platform, const QString& refreshToken, TRider* rider);
  // expiresIn: seconds from now, used when lifetime is not above 0.
  void setPlatformBearer(TPlatform platform, const QString& bearer, int expiresIn,
                         TDateTime lifetime, TRider* rider);
  // Takes the platform's tokens over from another rider with the same e-mail
  // who uses the platform.
  void setNewPlatformTokens(TPlatform platform, TRider* rider);
  void setAthleticaAthleteID(const QString& athleteId, TRider* rider);
  void setCorosOpenId(const QString& openId, TRider* rider);
  // Shares the logins of a rider whose e-mail was just saved with the riders
  // of the same e-mail, in whichever direction holds a bearer.
  void syncTokenForNewEmail(TRider* rider);

#define SPINDORA_LIST_TOKEN_OPS(Enum, P, refreshSet, ...)                                   \
  void refreshSet(const QString& refreshToken, TRider* rider) {                              \
    setPlatformRefreshToken(TPlatform::Enum, refreshToken, rider);                           \
  }                                                                                          \
  void set##P##Bearer(const QString& bearer, int expiresIn, TDateTime lifetime, TRider* rider) { \
    setPlatformBearer(TPlatform::Enum, bearer, expiresIn, lifetime, rider);                  \
  }                                                                                          \
  void setNew##P##Tokens(TRider* rider) { setNewPlatformTokens(TPlatform::Enum, rider); }
  SPINDORA_TOKEN_PLATFORMS(SPINDORA_LIST_TOKEN_OPS)
#undef SPINDORA_LIST_TOKEN_OPS

private:
  template <typename Store>
  void forEachMatching(TRider* rider, Store&& store);
  void storeIdentifier(QString TRider::*field, const QString& value, TRider* rider);
};

// The rider's plan file "RiderPlan_" + riderID + ".sprp" in appPathRef (the
// data root, ending with a separator); empty when the id holds a folder
// separator, since the id comes from a file and must not lead elsewhere.
QString riderPlanFile(const QString& appPathRef, const QString& riderID);

// Writes the connections file with the device and rider sections, then makes
// it and its backup readable by the user only: the file holds platform logins.
void saveConnectionsFile(const TConfigList& config, const QString& filename,
                         const TConfigSectionWriter* deviceList, const TRiderList& riders,
                         const TFormatSettings& myFormatSettings);

// A token as the log may show it: its first characters and an ellipsis.
QString maskToken(const QString& token);
