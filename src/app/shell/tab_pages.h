#pragma once
// The tab items of the main window's tab control in their fixed order: the
// index is the tab index, the key is what page lists store.

#include <array>
#include <string_view>

struct TTabPage {
  std::string_view name;     // object name of the tab item
  std::string_view caption;  // English caption
  std::string_view key;      // page key used in stored page lists
};

inline constexpr std::array<TTabPage, 21> kTabPages{{
    {"tiExercises", "Exercises", "exercises"},
    {"tiCompressedView", "Compressed", "compressed"},
    {"tiTrainings", "Training", "trainings"},
    {"tiPlayer", "MP3/Videos/...", "player"},
    {"tiGPX", "GPX", "gpx"},
    {"tiVideoChat", "Video-Chat", "videochat"},
    {"tiBrowser", "Browser", "browser"},
    {"tiConnections", "Rider", "connections"},
    {"tiZones", "Zones", "zones"},
    {"tiEditor", "Editor", "editor"},
    {"tiBPM", "Watt/BPM", "bpm"},
    {"tiBPM2", "BPM (min/max)", "bpm2"},
    {"tiConnections2", "Extra", "connections2"},
    {"tiPreferences", "Preferences", "preferences"},
    {"tiConfig", "Config", "config"},
    {"tiAudio", "Audio", "audio"},
    {"tiBrowserConfig", "Browser", "browserconfig"},
    {"tiStorage", "Storage", "storage"},
    {"tiDebug", "Debug", "debug"},
    {"tiBeat", "Beat", "beat"},
    {"tiWizard", "Wizard", "wizard"},
}};
