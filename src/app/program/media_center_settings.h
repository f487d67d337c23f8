#pragma once
// The preferences' switches of the media center (block mode, hardware
// decoding, FFmpeg sound, the standard view's interpolation). The settings
// are made before the media: until the program hands the center over, the
// preferences see none and leave the media alone. Main thread only.

#include "app/settings/preference_ports.h"

class TMyMediaCenter;

class TMediaCenterSettings : public IMediaCenterSettings {
public:
  // The media's center, or null once it is gone.
  void setCenter(TMyMediaCenter* value) { center = value; }

  bool exists() const override { return center != nullptr; }
  bool openMovieBlock() const override;
  bool openMovieBlockOSDefault() const override;
  void setOpenMovieBlock(bool on) override;
  void setHardwareDecoding(bool on) override;
  void setUseFFMPEGAudioPlayer(bool on) override;
  void setInterpolation(bool on) override;
  // The OpenGL and SDL views are offered.
  bool allowsOpenGLOrSDL() const override { return true; }

private:
  TMyMediaCenter* center = nullptr;
};
