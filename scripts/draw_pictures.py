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
}


def glyph(base):
    rules = [("Play", "Play"), ("Forward", "Forward"), ("Backward", "Backward"),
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
    print(count, "pictures")
    return 0 if count == 259 else 1


if __name__ == "__main__":
    sys.exit(main())
