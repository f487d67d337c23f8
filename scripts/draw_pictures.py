#!/usr/bin/env python3
"""Draws the program's named pictures as SVG files into src/ui/pictures.

Every picture is a simple pictogram: a base shape and glyph per family, the
colour telling the state (normal, hover, pressed, disabled, grey, dark
variant). Run it again after changing the families; the files are kept in
the repository so a build needs no Python.
"""
import os
import sys

# base names -> variants ("" = the base name alone), in the window's list.
FAMILIES = [
    (["ContentAudio", "ContentVideo", "ContentAudioVideo", "ContentExerciseOnly"], ["", "_Dark"]),
    (["Choose", "Download", "CheckedL", "UncheckedL", "Spindora", "RemoteOn", "RemoteOff",
      "CloseLightMode", "CloseDarkMode", "Delete2", "Plus2", "Minus2", "Delete3", "Forward2",
      "Backward2", "Background", "StartPageDefault", "StartPageDefault2", "Done", "Undone",
      "RemoteOK", "RemoteKO", "RemoteUnknown", "Checked", "Unchecked", "Add4", "Delete4",
      "Minus4", "SelectorSelected", "SelectorNotSelectable", "Search", "Email"], [""]),
    (["Upload"], ["", "D", "H"]),
    (["PolarFlow", "GarminConnect", "Strava", "TrainingPeaks", "TodaysPlan", "Tredict",
      "Intervals", "SpeedVille", "PushingLimits", "Runalyze", "2Peak", "Suunto", "TrainerDay",
      "Athletica", "Wahoo", "Coros", "Humango", "Xert", "FinalSurge", "MapMyTracks"], ["", "H"]),
    (["Open"], ["", "A", "H", "F", "D"]),
    (["PlayRound", "PauseRound", "WattP", "WattPP", "WattM", "WattMM"], ["", "F", "H", "G"]),
    (["Stop", "Forward", "Backward", "StepForward", "StepBackward", "PlayForward",
      "PlayBackward", "SongListFold", "SongListUnfold", "PlayListFold", "PlayListUnfold",
      "Save", "SaveAs", "Delete"], ["A", "H", "F", "D"]),
    (["VolumeMinus", "VolumeMinus2", "VolumePlus", "VolumePlus2", "VolumeMute",
      "VolumeUnmute", "tcx", "shareFacebook", "AutoMusic", "GroupSession", "Shuffle",
      "ListClear", "UploadCloud"], ["A", "H", "D"]),
    (["BrowserFavorit", "BrowserForward", "BrowserBackward", "Setup"], ["A", "H", "F"]),
    (["StartFacebook", "StartYouTube", "StartStrava", "StartShare"], ["", "_H"]),
    (["WorkoutInfo", "GPXZoom", "ArrowDown", "ArrowUp", "ClosePanel", "SelectorUnselected"],
     ["", "H"]),
    (["ClearFilter"], ["", "D", "H"]),
    (["ShiftPlus", "ShiftMinus"], ["", "H", "F", "D"]),
    (["RiderModeSetup"], ["", "A", "H"]),
    (["ERGSIM", "SIMERG"], ["_A", "_H"]),
    (["Heart"], ["O", "F"]),
]

COLOURS = {"": "#E6007E", "A": "#E6007E", "_A": "#E6007E", "H": "#FF4DA6", "_H": "#FF4DA6",
           "F": "#A3005A", "D": "#9A9A9A", "G": "#6E6E6E", "O": "#E6007E", "_Dark": "#FFFFFF"}

TRIANGLE = "M38 30 L72 50 L38 70 Z"
GLYPHS = {
    "Play": TRIANGLE, "Forward": "M22 30 L50 50 L22 70 Z M50 30 L78 50 L50 70 Z",
    "Backward": "M78 30 L50 50 L78 70 Z M50 30 L22 50 L50 70 Z",
    "Pause": "M34 30 h12 v40 h-12 Z M54 30 h12 v40 h-12 Z", "Stop": "M32 32 h36 v36 h-36 Z",
    "PP": "M20 44 h24 v12 h-24 Z M26 38 h12 v24 h-12 Z M56 44 h24 v12 h-24 Z M62 38 h12 v24 h-12 Z",
    "MM": "M20 44 h24 v12 h-24 Z M56 44 h24 v12 h-24 Z",
    "Plus": "M26 44 h48 v12 h-48 Z M44 26 h12 v48 h-12 Z", "Minus": "M26 44 h48 v12 h-48 Z",
    "Up": "M50 24 L76 60 H24 Z", "Down": "M50 76 L76 40 H24 Z",
    "Check": "M24 52 L42 70 L78 32 L70 26 L42 56 L32 44 Z",
    "Cross": "M30 24 L50 44 L70 24 L76 30 L56 50 L76 70 L70 76 L50 56 L30 76 L24 70 L44 50 L24 30 Z",
    "Heart": "M50 78 L22 50 A14 14 0 0 1 50 30 A14 14 0 0 1 78 50 Z",
    # The library grid's pictures: a note for music, a camera for video, both
    # side by side, the bars of a workout for a workout alone, an arrow into
    # the row to choose it and an arrow onto a tray to download it.
    "Music": "M32 68 a12 9 0 1 0 24 0 a12 9 0 1 0 -24 0 Z M51 24 h7 v44 h-7 Z "
             "M58 24 C64 32 75 34 73 50 C71 42 65 40 58 40 Z",
    "Camera": "M18 36 h44 v30 h-44 Z M64 51 L82 38 V64 Z",
    "MusicCamera": "M16 64 a10 7 0 1 0 20 0 a10 7 0 1 0 -20 0 Z M31 30 h5 v34 h-5 Z "
                   "M36 30 C41 36 48 38 47 50 C45 44 41 42 36 42 Z "
                   "M52 40 h26 v22 h-26 Z M79 51 L90 42 V60 Z",
    "Bars": "M18 74 v-18 h11 v18 Z M33 74 v-34 h11 v34 Z M48 74 v-24 h11 v24 Z "
            "M63 74 v-46 h11 v46 Z M78 74 v-28 h7 v28 Z",
    "Choose": "M22 43 h30 v-15 L80 50 L52 72 v-15 h-30 Z",
    "Download": "M44 20 h12 v28 h13 L50 68 L31 48 h13 Z M22 74 h56 v9 h-56 Z",
}


def glyph(base):
    rules = [("ContentAudioVideo", "MusicCamera"), ("ContentAudio", "Music"),
             ("ContentVideo", "Camera"), ("ContentExerciseOnly", "Bars"), ("Choose", "Choose"),
             ("Download", "Download"), ("Play", "Play"), ("Forward", "Forward"), ("Backward", "Backward"),
             ("Pause", "Pause"), ("Stop", "Stop"), ("WattPP", "PP"), ("WattMM", "MM"),
             ("WattP", "Plus"), ("WattM", "Minus"), ("Plus", "Plus"), ("Add", "Plus"),
             ("Minus", "Minus"), ("Up", "Up"), ("Down", "Down"), ("Unchecked", None),
             ("Checked", "Check"), ("Done", "Check"), ("RemoteOK", "Check"), ("Delete", "Cross"),
             ("Close", "Cross"), ("Clear", "Cross"), ("KO", "Cross"), ("Heart", "Heart"),
             ("Fold", "Down"), ("Unfold", "Up")]
    for word, name in rules:
        if word in base:
            return GLYPHS.get(name) if name else None
    return None


def initials(base):
    capitals = [c for c in base if c.isupper() or c.isdigit()]
    return ("".join(capitals[:3]) or base[:2]).replace("&", "")


def picture(base, variant):
    colour = COLOURS[variant]
    dark = variant == "_Dark"
    round_shape = base.endswith("Round") or base.startswith(("Watt", "Shift"))
    frame = ('<circle cx="50" cy="50" r="46"' if round_shape
             else '<rect x="4" y="4" width="92" height="92" rx="18"')
    fill = "none" if dark else colour
    ink = colour if dark else "#FFFFFF"
    body = glyph(base)
    if body:
        inner = f'<path d="{body}" fill="{ink}"/>'
    else:
        inner = (f'<text x="50" y="62" font-family="sans-serif" font-size="30" '
                 f'font-weight="bold" text-anchor="middle" fill="{ink}">{initials(base)}</text>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" '
            f'viewBox="0 0 100 100">{frame} fill="{fill}" stroke="{colour}" stroke-width="4"/>'
            f'{inner}</svg>\n')


# The side menu's pictures: full names, drawn in the menu's own theme colours.
MENU_SIX = ["Home", "Workouts", "Profile", "Setup", "Help", "Debug"]
MENU_FOUR = ["Action", "DisplaySwitch", "ZoomIn", "ZoomOut"]
MENU_EIGHT = ["Microfon", "Alarm", "Split", "Fullscreen"]
TOGGLE_STATES = ["OffLight", "OffHoverLight", "OnLight", "OnHoverLight",
                 "OffDark", "OffHoverDark", "OnDark", "OnHoverDark"]
MENU_GLYPHS = {"Home": "M50 22 L80 48 H70 V78 H30 V48 H20 Z", "ZoomIn": GLYPHS["Plus"],
               "ZoomOut": GLYPHS["Minus"], "Action": TRIANGLE, "Exit": GLYPHS["Cross"],
               "Split": "M22 26 h20 v48 h-20 Z M50 26 h28 v48 h-28 Z",
               "Fullscreen": "M22 22 h22 v8 h-14 v14 h-8 Z M78 78 h-22 v-8 h14 v-14 h8 Z"}


def menu_names():
    for base in MENU_SIX:
        for state in ["Light", "SelectedLight", "HoverLight", "Dark", "SelectedDark", "HoverDark"]:
            yield base, state
    for base in MENU_FOUR:
        for state in ["Light", "HoverLight", "Dark", "HoverDark"]:
            yield base, state
    for base in MENU_EIGHT:
        for state in TOGGLE_STATES:
            yield base, state
    yield "Fullscreen", "OnDarkSelected"
    for base in ["Exit", "Editor"]:
        for state in ["Dark", "HoverDark", "SelectedDark"]:
            yield base, state
    for state in ["Light", "Dark"]:
        yield "LogoBig", state
        yield "LogoSmall", state


def menu_picture(base, state):
    if "Hover" in state:
        colour = "#C0CCDA" if "Dark" in state else "#FF7F50"
    elif "Selected" in state:
        colour = "#FFFFFF" if "Dark" in state else "#0094FF"
    elif state.startswith("On"):
        colour = "#E6007E"
    else:
        colour = "#9B9B9B" if "Dark" in state else "#000000"
    if base.startswith("Logo"):
        width = 383 if base == "LogoBig" else 100
        text = "Spindora" if base == "LogoBig" else "S"
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="100" '
                f'viewBox="0 0 {width} 100"><text x="{width // 2}" y="68" font-family="sans-serif" '
                f'font-size="56" font-weight="bold" text-anchor="middle" fill="{colour}">{text}</text>'
                f'</svg>\n')
    body = MENU_GLYPHS.get(base)
    inner = (f'<path d="{body}" fill="{colour}"/>' if body else
             f'<text x="50" y="62" font-family="sans-serif" font-size="30" font-weight="bold" '
             f'text-anchor="middle" fill="{colour}">{initials(base)}</text>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">'
            f'<rect x="6" y="6" width="88" height="88" rx="14" fill="none" stroke="{colour}" '
            f'stroke-width="5"/>{inner}</svg>\n')


def names():
    for bases, variants in FAMILIES:
        for base in bases:
            for variant in variants:
                yield base, variant


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "ui", "pictures")
    os.makedirs(folder, exist_ok=True)
    count = 0
    for base, variant in names():
        with open(os.path.join(folder, base + variant + ".svg"), "w", encoding="utf-8") as f:
            f.write(picture(base, variant))
        count += 1
    for base, state in menu_names():
        with open(os.path.join(folder, base + state + ".svg"), "w", encoding="utf-8") as f:
            f.write(menu_picture(base, state))
        count += 1
    print(count, "pictures")
    return 0 if count == 259 + 95 else 1


if __name__ == "__main__":
    sys.exit(main())
