/*
 * Works out what one menu entry shows from its id, kind and flags, together with the state its
 * whole menu shares: translated text, tool-tip, picture name and font colours. The getters only
 * compute; a result becomes visible once the caller has stored it in the entry's controls. The
 * shared state is held by reference, so it must outlive the entry. A new theme, phone mode or zoom
 * therefore reaches the next getter call, while values already stored stay old until they are
 * refreshed.
 */
#include "app/shell/my_menu_item.h"

#include "foundation/translation.h"
#include "ui/bitmap_container.h"

namespace {
constexpr int kMicrophone = 8007;
constexpr int kAlarm = 8009;
constexpr int kProfile = 8003;
constexpr int kFullscreen = 8018;
constexpr int kZoomIn = 8014;
constexpr int kZoomOut = 8015;

struct THintDefault {
  int id;
  const char* text;
};
// The tool-tips' English defaults by number (the entry's id + 100, + 1 for a
// toggle that is on).
constexpr THintDefault kHints[] = {
    {8102, "Back to workout display"},
    {8121, "Edit workout"},
    {8100, "Go back to Start-Dialog"},
    {8101, "Chose from the workout-list"},
    {8103, "Manage your profiles"},
    {8104, "Configure Spindora"},
    {8105, "Debug"},
    {8106, "Here you find help"},
    {8111, "To switch to the next monitor"},
    {8118, "The lower part of the app will be displayed as fullscreen"},
    {8119, "Display the menu text again"},
    {8112, "To reduce Spindora on a third of the monitor"},
    {8113, "To increase Spindora to the full screen again"},
    {8114, "Increase the display"},
    {8115, "Decrease the display"},
    {8107, "To switch the microphon on"},
    {8108, "To switch the microphon off"},
    {8109, "Activate the alarm 5 seconds before the end of the current segment"},
    {8110, "Deactivate the alarm 5 seconds before the end of the current segment"},
    {8120, "Exit the app"},
};
}  // namespace

TMyMenuItem::TMyMenuItem(const TMenuState& state, int transId, int selectable,
                         QString defaultCaption, QString bitmapPrefix, bool visible, bool hide,
                         bool enabled, bool selected)
    : transId(transId),
      selectable(selectable),
      defaultCaption(std::move(defaultCaption)),
      bitmapPrefix(std::move(bitmapPrefix)),
      visible(visible),
      hide(hide),
      enabled(enabled),
      selected(selected),
      state(state) {}

QString TMyMenuItem::getText() const {
  switch (transId) {
    case kMicrophone:
      return selected ? translation::get(8008, "Microphon on")
                      : translation::get(8007, "Microphon off");
    case kAlarm:
      return selected ? translation::get(8010, "Alarm on") : translation::get(8009, "Alarm off");
    case kProfile:
      // Phone mode has a shorter text under the editor entry's number.
      return state.phoneMode ? translation::get(8021, "Profile")
                             : translation::get(8003, "Profile");
    case kFullscreen:
      return state.phoneMode ? translation::get(8022, "Fullscreen on")
                             : translation::get(8018, "Video-Fullscreen on");
    default:
      // Id 0 belongs to spacers, which have no text to look up.
      return transId == 0 ? QString() : translation::get(transId, defaultCaption);
  }
}

QString TMyMenuItem::getHint() const {
  // Only toggles add 1: the alarm, 8009, asks for 8109 while off and 8110 while on. A selected
  // page must not, or 8000 would take 8101, the hint of entry 8001.
  const int number = transId + 100 + (selectable == kToggle && selected ? 1 : 0);
  for (const THintDefault& hint : kHints) {
    if (hint.id != number) continue;
    QString text = translation::get(number, QString::fromUtf8(hint.text));
    // The percentage is baked into the hint, so the zoom entries need their texts refreshed after
    // each change of zoom.
    if (transId == kZoomIn || transId == kZoomOut)
      text += " (" + QString::number(state.zoomPercent) + "%)";
    return text;
  }
  // Numbers without a row in kHints get no tool-tip; a spacer asks for 100 and ends here.
  return {};
}

// Builds the part of the picture's name after the prefix, where hover wins over selection. In the
// dark theme a hovered toggle that is on gives "OnHoverDark"; a selected page in the light theme
// gives "SelectedLight".
QString TMyMenuItem::suffix(bool onHover, bool fullscreenOverlay) const {
  const QString theme = state.darkMode ? "Dark" : "Light";
  switch (selectable) {
    case kPage:
      if (onHover) return "Hover" + theme;
      return (selected || fullscreenOverlay ? "Selected" : "") + theme;
    case kToggle: {
      const QString on = selected ? "On" : "Off";
      if (onHover) return on + "Hover" + theme;
      // For toggles the overlay mark follows the theme, as in "OffDarkSelected", whereas pages put
      // it in front.
      return on + theme + (fullscreenOverlay ? "Selected" : "");
    }
    case kAction:
      return (onHover ? "Hover" : "") + theme;
    default:
      return {};
  }
}

QString TMyMenuItem::getBitmap(bool onHover, bool fullscreenOverlay) const {
  if (selectable == kSpacer) return {};
  const QString name = bitmapPrefix + suffix(onHover, fullscreenOverlay);
  // An unknown name becomes empty, which the menu widget shows as a label without a picture.
  return TBitmapContainer::contains(name) ? name : QString();
}

QRgb TMyMenuItem::getFontColor() const {
  if (selectable == kSpacer) return 0;
  const bool dark = state.darkMode;
  // In the dark theme an active microphone or alarm keeps the plain grey, so only its picture and
  // text tell the state; the light theme turns it red.
  if ((transId == kMicrophone || transId == kAlarm) && selected)
    return dark ? 0xFF9B9B9B : 0xFFFF0000;
  if (selectable == kPage && selected) return dark ? 0xFFFFFFFF : 0xFF0094FF;
  return dark ? 0xFF9B9B9B : 0xFF000000;
}

QRgb TMyMenuItem::getHoverFontColor() const {
  if (selectable == kSpacer) return 0;
  return state.darkMode ? 0xFFC0CCDA : 0xFFFF7F50;
}
