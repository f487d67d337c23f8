# The program's sources include no header of FFmpeg, SDL, TagLib or the web engine,
# and none of the media engine's inside: those belong to the modules
# (spindora-media.so, spindora-web.so), so the program compiles without the
# libraries' headers and never reaches into the engine past its interfaces.
# Run with -DSOURCE_DIR=<src>.
set(module_sides
    "^media/module/"
    "^platform/web/"
    "^platform/audio/sdl_mic_backend\\.cpp$"
    # The engine compiled into the media module (all of media/engine but
    # the interfaces and the port the program links).
    "^media/engine/(ff_|sdl_|audio_output\\.|av_(clock|decoder|log_router|packet_queue|picture)\\.|frame_queue\\.)")
set(library_headers "^#include [<\"](lib(av|sw)[a-z]*/|SDL|taglib/|QWebEngine|QtWebEngine|QWebChannel|QtWebChannel)")
set(engine_inside "^#include \"media/engine/(ff_|sdl_|audio_output|av_(clock|decoder|log_router|packet_queue|picture)|frame_queue)")

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(offenders)
foreach(source IN LISTS sources)
  set(module_side FALSE)
  foreach(pattern IN LISTS module_sides)
    if(source MATCHES "${pattern}")
      set(module_side TRUE)
    endif()
  endforeach()
  if(module_side)
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "${library_headers}|${engine_inside}")
  foreach(line IN LISTS lines)
    list(APPEND offenders "  ${source}: ${line}")
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "The program includes what only the modules may:\n${text}")
endif()
message(STATUS "${SOURCE_DIR}: no module headers in the program's sources")
