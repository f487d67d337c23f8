/*
 * Passes the preferences' media switches on to the center last given to setCenter; while there is
 * none, the setters do nothing and openMovieBlock reads as false.
 */
#include "app/program/media_center_settings.h"

#include "media/media_center.h"

bool TMediaCenterSettings::openMovieBlock() const { return center && center->openMovieBlock; }

bool TMediaCenterSettings::openMovieBlockOSDefault() const { return TMyMediaCenter::openMovieBlockOSDefault; }

void TMediaCenterSettings::setOpenMovieBlock(bool on) {
  if (center) center->openMovieBlock = on;
}

void TMediaCenterSettings::setHardwareDecoding(bool on) {
  if (center) center->setVideoHWAccelerated(on);
}

void TMediaCenterSettings::setUseFFMPEGAudioPlayer(bool on) {
  if (center) center->setUseFFMPEGAudio(on);
}

// The center's switch counts the other way round: on = true arrives there as false.
void TMediaCenterSettings::setInterpolation(bool on) {
  if (center) center->deactivateInterpolation(!on);
}
