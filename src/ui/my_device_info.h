#pragma once
// Whether the program runs on a phone-sized device. On the Linux desktop the
// device class is always "Desktop"; the screen's orientation still shows in
// the log line ("Display: Desktop (landscape) ").

class QWidget;
struct TFormatSettings;

class TMyDeviceInfo {
public:
  TMyDeviceInfo() = delete;

  // form: the window whose screen is asked (the primary screen when null).
  static bool isPhoneMode(QWidget* form, const TFormatSettings& myFormatSettings);
};
