#!/usr/bin/env python3
"""Writes a small content pack: the tree the content host serves.

    make-content-pack.py <folder>

The tree (the same bytes on every run; nothing is downloaded):
  installer/Spindora.version.win     version file (third line: program version)
  installer/SpindoraWin32.exe        a stand-in installer, with its ".sha256"
  downloads/Spindora.dlst.zip        the download list (first member: the XML)
  downloads/startPage_en.zip, _de.zip
  downloads/exercises/...            four workouts
  downloads/media/...                seconds-long MP3 and MP4 media, pictures
  pdf/Spindora_EN.pdf                a one-page document

Media are made with the ffmpeg command line in bit-exact mode; archives are
written with Python's zipfile with fixed dates and modes.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

LAST_UPDATE = "2026-11-30 12:00"
ZIP_DATE = (2026, 11, 30, 12, 0, 0)
VERSION = """<?xml version="1.0" encoding="UTF-8"?>
<SpindoraVersion>
<programVersion>0.9.1</programVersion>
<programDate>2026-12-01</programDate>
<betaProgramVersion>0.9.2b</betaProgramVersion>
<betaProgramDate>2026-12-10</betaProgramDate>
<helpVersion_EN>3</helpVersion_EN>
<helpVersion_DE>3</helpVersion_DE>
<downloadVersion>7</downloadVersion>
<startPageVersion>4</startPageVersion>
</SpindoraVersion>
"""

EX = "downloads/exercises/Free/"
MEDIA = "downloads/media/"

# Workouts: (stored path below the data root, name, code, sport, legs (s, % FTP)).
WORKOUTS = {
    "road": (EX + "Road/Beginner/Road Sweet Spot.sptx", "Road Sweet Spot", "c2road", "Road",
             [(300, 55), (600, 88), (300, 50)]),
    "mtb": (EX + "MTB/Advanced/MTB Trail Climb.sptx", "MTB Trail Climb", "c2mtb", "MTB",
            [(240, 60), (480, 95), (240, 55)]),
    "kayak": (EX + "Kayak/Kayak Sprint.sptx", "Kayak Sprint", "c2kayak", "Kayak",
              [(300, 50), (120, 110), (300, 50)]),
    "hill": (EX + "Road/Rider´s Hill `Climb`.sptx", "Rider´s Hill Climb", "c2hill", "Road",
             [(300, 60), (900, 85), (300, 50)]),
}

# Media: stored path -> (kind, seconds).
MEDIA_FILES = {
    MEDIA + "freeMedia/Music/Pack Song One.mp3": ("mp3", 3),
    MEDIA + "freeMedia/Music/Pack Song Two.mp3": ("mp3", 2),
    MEDIA + "freeVideo/MTB/Trail Climb.mp4": ("mp4", 3),
    MEDIA + "freeVideo/MTB/Trail Climb_H265.mp4": ("hevc", 3),
    MEDIA + "freeMedia/Images/Road Sweet Spot.jpg": ("jpg", 0),
    MEDIA + "freeMedia/Images/Rider´s View `1`.jpg": ("jpg", 0),
}

# Entries: (workout or None, name, name.DE, code, sport, media files, music, video).
ENTRIES = [
    ("road", "Road Sweet Spot", "Straße Sweet Spot", "c2road", "Road",
     [MEDIA + "freeMedia/Images/Road Sweet Spot.jpg", MEDIA + "freeMedia/Music/Pack Song One.mp3"],
     True, False),
    ("mtb", "MTB Trail Climb", "MTB Trail-Anstieg", "c2mtb", "MTB",
     [MEDIA + "freeVideo/MTB/Trail Climb.mp4"], False, True),
    ("kayak", "Kayak Sprint", "Kajak Sprint", "c2kayak", "Kayak", [], False, False),
    (None, "Music", "Musik", "music", "All",
     [MEDIA + "freeMedia/Music/Pack Song One.mp3", MEDIA + "freeMedia/Music/Pack Song Two.mp3"],
     True, False),
    ("mtb", "MTB Trail Climb (H.265)", "MTB Trail-Anstieg (H.265)", "c2mtbh265", "MTB",
     [MEDIA + "freeVideo/MTB/Trail Climb_H265.mp4"], False, True),
    ("hill", "Rider´s Hill Climb", "Rider´s Hill Climb", "c2hill", "Road",
     [MEDIA + "freeMedia/Images/Rider´s View `1`.jpg", MEDIA + "freeMedia/Music/Pack Song Two.mp3"],
     True, False),
]


def esc(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


def dotted(number):
    """Thousands separated by "." as the list writes sizes."""
    digits = str(number)
    groups = []
    while len(digits) > 3:
        groups.insert(0, digits[-3:])
        digits = digits[:-3]
    groups.insert(0, digits)
    return ".".join(groups)


def stored(path):
    return "{programData}\\" + path.replace("/", "\\")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def workout_xml(name, code, sport, legs):
    lines = ['\ufeff<?xml version="1.0" ?>', "<Spindora>", "  <SpindoraExercise>",
             f"    <name>{esc(name)}</name>", f"    <code>{code}</code>", "    <version>6</version>",
             f"    <sportType>{sport}</sportType>", "    <exerciseLevel>BEGINNER</exerciseLevel>",
             "    <exerciseType>ENDURANCE</exerciseType>", "    <ratioExercise>true</ratioExercise>",
             "    <author>Spindora</author>", "    <sequence>", "      <name>Main</name>",
             "      <loops>1</loops>"]
    for seconds, ratio in legs:
        lines += ["      <leg>", "        <level>L</level>",
                  f"        <levelRatio>{ratio}</levelRatio>",
                  f"        <duration>{seconds // 60:02d}:{seconds % 60:02d}</duration>",
                  "        <targetMeter>-1</targetMeter>", "        <rpm>0</rpm>", "        <bpm>0</bpm>",
                  "        <bpmDefault>false</bpmDefault>", "      </leg>"]
    lines += ["    </sequence>", "  </SpindoraExercise>", "</Spindora>", ""]
    return "\r\n".join(lines).encode("utf-8")


def ffmpeg(args, out):
    os.makedirs(os.path.dirname(out), exist_ok=True)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-nostdin", *args, "-map_metadata", "-1",
                    "-fflags", "+bitexact", "-flags", "+bitexact", out], check=True)


def make_media(root, path, kind, seconds):
    out = os.path.join(root, path)
    if kind == "mp3":
        ffmpeg(["-f", "lavfi", "-i", f"sine=frequency=440:duration={seconds}",
                "-c:a", "libmp3lame", "-b:a", "64k", "-id3v2_version", "0", "-write_xing", "0"], out)
    elif kind == "mp4":
        ffmpeg(["-f", "lavfi", "-i", f"testsrc2=size=320x180:rate=10:duration={seconds}",
                "-c:v", "mpeg4", "-q:v", "5", "-an", "-threads", "1"], out)
    elif kind == "hevc":
        ffmpeg(["-f", "lavfi", "-i", f"testsrc2=size=320x180:rate=10:duration={seconds}",
                "-c:v", "libx265", "-x265-params", "pools=1:frame-threads=1:log-level=error",
                "-preset", "ultrafast", "-tag:v", "hvc1", "-an", "-threads", "1"], out)
    elif kind in ("jpg", "png"):
        ffmpeg(["-f", "lavfi", "-i", "testsrc2=size=800x450:rate=1", "-frames:v", "1",
                "-threads", "1"] + (["-q:v", "3"] if kind == "jpg" else []), out)


def durations(root):
    result = {}
    for path, (kind, seconds) in MEDIA_FILES.items():
        if kind in ("mp3", "mp4", "hevc"):
            result[path] = seconds
    return result


def file_line(root, path, known_durations):
    size = os.path.getsize(os.path.join(root, path))
    line = (f'        <file lastUpdate="{LAST_UPDATE}" name="{esc(stored(path))}" '
            f'size="{dotted(size)}"')
    if path in known_durations:
        line += f' duration="{known_durations[path]}"'
    return line + "/>"


def download_list(root):
    known = durations(root)
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<Spindora>",
             '  <SpindoraDownloadlist version="7">']
    for key, name, name_de, code, sport, media, music, video in ENTRIES:
        workout = WORKOUTS[key][0] if key else MEDIA + "freeMedia/Music/"
        group = os.path.dirname(workout).replace("/", "\\") + "\\"
        seconds = sum(s for s, _ in WORKOUTS[key][4]) if key else 0
        lines += ["    <entry>", f"      <name>{esc(name)}</name>",
                  f"      <name.DE>{esc(name_de)}</name.DE>",
                  f"      <group>{esc(group)}</group>",
                  f"      <filename>{esc(stored(workout))}</filename>",
                  f"      <code>{code}</code>", f"      <sportType>{sport}</sportType>",
                  f"      <duration>{seconds}</duration>",
                  "      <exerciseLevel>BEGINNER</exerciseLevel>",
                  "      <exerciseType>ENDURANCE</exerciseType>",
                  f"      <comment>{esc(name)} from the test content pack</comment>",
                  "      <author>Spindora</author>",
                  f"      <hasPlaylist1Content>{'true' if music else 'false'}</hasPlaylist1Content>",
                  f"      <hasPlaylist2Content>{'true' if video else 'false'}</hasPlaylist2Content>",
                  "      <hasGPXData>false</hasGPXData>", "      <filelist>"]
        files = ([workout] if key else []) + media
        lines += [file_line(root, path, known) for path in files]
        lines += ["      </filelist>", "    </entry>"]
    lines += ["  </SpindoraDownloadlist>", "</Spindora>", ""]
    return "\r\n".join(lines).encode("utf-8")


def write_zip(path, members):
    """members: (name, bytes) in order; fixed dates and modes."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with zipfile.ZipFile(path, "w") as archive:
        for name, data in members:
            info = zipfile.ZipInfo(name, ZIP_DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            info.create_system = 3
            archive.writestr(info, data)


def start_pages(root, language, pictures):
    tmp = tempfile.mkdtemp()
    try:
        members = []
        start = ['<?xml version="1.0" encoding="UTF-8"?>', '<startpages replaceoriginal="false">']
        for number, (size, link) in enumerate(pictures, 1):
            picture = f"start_{language}_{number}.png"
            out = os.path.join(tmp, picture)
            ffmpeg(["-f", "lavfi", "-i", f"testsrc=size={size}:rate=1", "-frames:v", "1",
                    "-threads", "1"], out)
            with open(out, "rb") as data:
                members.append((picture, data.read()))
            link_attr = f' link="{link}"' if link else ""
            start.append(f'  <startpage language="{language}" filename="{picture}"{link_attr}/>')
        start += ["</startpages>", ""]
        members.insert(0, ("Spindora.start", "\r\n".join(start).encode("utf-8")))
        write_zip(os.path.join(root, "downloads", f"startPage_{language}.zip"), members)
    finally:
        shutil.rmtree(tmp)


def pdf():
    body = b"BT /F1 24 Tf 72 720 Td (Spindora help) Tj ET"
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
               b"/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
               b"<< /Length %d >>\nstream\n" % len(body) + body + b"\nendstream",
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    out = b"%PDF-1.4\n"
    offsets = []
    for number, obj in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + obj + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    if os.path.isdir(root):
        shutil.rmtree(root)
    os.makedirs(root)
    for path, name, code, sport, legs in WORKOUTS.values():
        write(os.path.join(root, path), workout_xml(name, code, sport, legs))
    for path, (kind, seconds) in MEDIA_FILES.items():
        make_media(root, path, kind, seconds)
    write_zip(os.path.join(root, "downloads", "Spindora.dlst.zip"),
              [("Spindora.dlst", download_list(root))])
    start_pages(root, "en", [("960x540", "https://www.spindora.example.org/news"),
                             ("960x540", "")])
    start_pages(root, "de", [("960x540", "")])
    write(os.path.join(root, "installer", "Spindora.version.win"), VERSION.encode("utf-8"))
    installer = b"MZ Spindora test installer\n" * 64
    write(os.path.join(root, "installer", "SpindoraWin32.exe"), installer)
    digest = hashlib.sha256(installer).hexdigest()
    write(os.path.join(root, "installer", "SpindoraWin32.exe.sha256"),
          f"{digest}  SpindoraWin32.exe\n".encode())
    write(os.path.join(root, "pdf", "Spindora_EN.pdf"), pdf())


if __name__ == "__main__":
    main()
