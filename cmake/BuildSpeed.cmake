# What makes a cold build fast (CI builds from scratch on two cores): the
# sources of a target compiled in batches (unity build), the Qt and standard
# headers that most files include precompiled once per tier, and a linker
# that links the many test programs in parallel. spindora_library,
# spindora_test and spindora_module (cmake/Spindora.cmake) call
# spindora_speed_up for their targets, so every folder and module gets it; a
# target made by add_library or add_executable itself (the fuzz replay
# program, the helper programs the tests start) calls it beside its
# definition: compiled one source at a time, the media module alone took
# 138 s of a cold build.

option(SPINDORA_UNITY "Compile each target's sources in batches (unity build)" ON)
# A batch parses the Qt, GoogleTest and project headers once for all its
# sources and emits each inline function and template they use once: the
# fewer batches, the less processor time. A target of up to
# SPINDORA_UNITY_BATCH_MAX sources compiles as one batch; a larger one in as
# few batches as that allows, of even sizes (51 sources: two of 26, not 32
# and 19), so that no batch needs much more memory than the others
# (spindora_unity_batches sets each target's size once its sources are all
# known). Measured without ccache, each changed target's batches compiled
# one after the other beside the same target's batches of sixteen (README
# "CI time"): the 27 targets of more than sixteen sources (59 batches, now
# 31) took 10-13 % less processor time in two rounds (564 -> 492 and
# 592 -> 531 processor-seconds; sp_app_program 78.5 -> 71.5 and 99.3 -> 83.1).
# The largest batch needs 1.7 GB instead of 1.3; all 51 sources of
# sp_app_program as one batch took 2.6 GB, too much at four jobs on a
# small CI machine. Sixteen had been
# 18-19 % less than eight. Names at file scope stay distinct across a
# target's files (a batch is one translation unit); a source that cannot
# join goes into SPINDORA_UNITY_OFF_SOURCES.
set(SPINDORA_UNITY_BATCH_MAX 32 CACHE STRING "Most sources in one unity batch")
option(SPINDORA_PCH "Precompile the Qt and standard headers most files include" ON)

# Targets that stay out of the unity build, each with its reason: sources of
# theirs that define the same names at file scope and clash when compiled
# together. Renaming or sharing those helpers lets a target join.
set(SPINDORA_UNITY_OFF_TARGETS)

# Folders whose targets stay out of the unity build: the window tests' rigs
# and helpers at file scope share names across their files (kWait, grades,
# the rigs' fixtures); a folder's programs join once those are renamed.
set(SPINDORA_UNITY_OFF_FOLDERS)

# Single sources that cannot join a batch (paths from the repository root);
# a folder may also set SKIP_UNITY_BUILD_INCLUSION on a source itself.
set(SPINDORA_UNITY_OFF_SOURCES)

# A library's sources compile without waiting for the libraries it links:
# a cold build keeps every core busy instead of climbing the layers one by one.
# The same for moc: no target generates headers that another's moc reads.
set(CMAKE_OPTIMIZE_DEPENDENCIES ON)
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# --- debug information -------------------------------------------------------
# Full debug information (-g) takes a third of a sanitizer build's compile time
# and most of its object size; the sanitizers' reports need only file and line
# (-g1). Sanitizer builds therefore default to lines; "full" brings -g back for
# a session in the debugger.
set(SPINDORA_DEBUG_INFO "" CACHE STRING
    "Debug information: full (-g) or lines (-g1); empty: lines in sanitizer builds")
set_property(CACHE SPINDORA_DEBUG_INFO PROPERTY STRINGS "" full lines)
set(debug_info ${SPINDORA_DEBUG_INFO})
if(NOT debug_info)
  if(SPINDORA_SANITIZE)
    set(debug_info lines)
  else()
    set(debug_info full)
  endif()
endif()
if(debug_info STREQUAL "lines")
  # After CMAKE_<LANG>_FLAGS_DEBUG's -g on the command line: the last level wins.
  add_compile_options($<$<CONFIG:Debug>:-g1>)
endif()

# --- linker -----------------------------------------------------------------
# mold (scripts/setup-deps.sh installs it), else lld, else the default.
include(CheckLinkerFlag)
set(SPINDORA_LINKER "" CACHE STRING "Linker for -fuse-ld (empty: the first of mold, lld)")
if(NOT SPINDORA_LINKER)
  foreach(linker mold lld)
    check_linker_flag(CXX "-fuse-ld=${linker}" SPINDORA_LINKER_${linker}_WORKS)
    if(SPINDORA_LINKER_${linker}_WORKS)
      set(SPINDORA_LINKER ${linker})
      break()
    endif()
  endforeach()
endif()
if(SPINDORA_LINKER)
  add_link_options(-fuse-ld=${SPINDORA_LINKER})
  message(STATUS "Linker: ${SPINDORA_LINKER}")
endif()

# --- ccache with precompiled headers ---------------------------------------
# ccache reuses objects compiled with a precompiled header only with these
# sloppiness settings: it cannot see __TIME__/__DATE__ or the defines behind a
# precompiled header, and the header is newer than the cache's start check.
# Depend mode: on a miss ccache takes the included files from the compiler's
# own dependency file (-MD, which Ninja asks for anyway) instead of running
# the preprocessor over the source first; that run cost 1.0-1.6
# processor-seconds per unity batch and 0.4 per moc source, on every source
# of a cold build (CI).
if(CCACHE_PROGRAM AND SPINDORA_PCH)
  set(launcher "${CMAKE_COMMAND}" -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      CCACHE_DEPEND=true "${CCACHE_PROGRAM}")
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  # clang stamps a precompiled header with its time, and ccache would then
  # never reuse an object compiled with one made by another build.
  add_compile_options("$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>")
endif()

# --- precompiled headers ----------------------------------------------------
# One precompiled header per tier, made by a small donor library and reused by
# every target of the tier (all compile with the same flags): "core" for the
# libraries below the widgets (Qt Core, the standard library), "widgets" for
# src/ui and src/app, "tests" for the test programs (widgets and GoogleTest),
# "module" for the modules and the libraries whose objects they take
# (cmake/Spindora.cmake): the core headers compiled with hidden visibility,
# which a precompiled header has to share with every file that uses it.
# Only the headers that cost most and that most files include: GCC loads the
# whole precompiled header into every compile, and a larger one costs more
# to load than it saves (measured on the sanitizer build). The lists hold
# only headers from outside the project; a file still names what it uses.
set(SPINDORA_PCH_CORE <QObject> <QString> <QStringList> <algorithm> <functional> <memory> <vector>)
set(SPINDORA_PCH_WIDGETS ${SPINDORA_PCH_CORE} <QWidget>)
# The test programs' batches compile with clang, which reads a precompiled
# header only as far as a file uses it: there the Qt headers that 18 to 62
# of the 73 test batches include come in as well (22 batches compiled side
# by side with and without them: 3 % less processor time, README "CI time").
set(SPINDORA_PCH_TESTS ${SPINDORA_PCH_WIDGETS} <gtest/gtest.h>
    <QApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QImage> <QLabel> <QPointer>
    <QPushButton> <QRegularExpression> <QTemporaryDir> <QTimer> <QUuid>)
set(SPINDORA_PCH_MODULE ${SPINDORA_PCH_CORE})

if(SPINDORA_PCH)
  set(tiers core widgets module)
  if(TARGET GTest::gtest)
    list(APPEND tiers tests)
  endif()
  foreach(tier IN LISTS tiers)
    add_library(sp_pch_${tier} STATIC "${CMAKE_CURRENT_LIST_DIR}/pch_donor.cpp")
    string(TOUPPER ${tier} upper)
    target_precompile_headers(sp_pch_${tier} PRIVATE ${SPINDORA_PCH_${upper}})
  endforeach()
  target_link_libraries(sp_pch_core PRIVATE Qt6::Core)
  target_link_libraries(sp_pch_module PRIVATE Qt6::Core)
  set_target_properties(sp_pch_module PROPERTIES POSITION_INDEPENDENT_CODE ON
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(sp_pch_widgets PRIVATE Qt6::Widgets)
  if(TARGET sp_pch_tests)
    target_link_libraries(sp_pch_tests PRIVATE Qt6::Widgets GTest::gtest)
  endif()
endif()

# spindora_unity_skips(<target> <sources>...): keeps the listed sources of
# SPINDORA_UNITY_OFF_SOURCES out of the target's batches (called from the
# folder of the sources).
function(spindora_unity_skips target)
  foreach(source IN LISTS ARGN)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
    if(relative IN_LIST SPINDORA_UNITY_OFF_SOURCES)
      set_source_files_properties("${path}" TARGET_DIRECTORY ${target}
                                  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# spindora_speed_up(<target> <tier>): batches and the tier's precompiled
# header (tier: core, widgets, tests or module).
function(spindora_speed_up target tier)
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(folder_off OFF)
  foreach(off IN LISTS SPINDORA_UNITY_OFF_FOLDERS)
    if(folder STREQUAL off OR folder MATCHES "^${off}/")
      set(folder_off ON)
    endif()
  endforeach()
  if(SPINDORA_UNITY AND NOT folder_off AND NOT target IN_LIST SPINDORA_UNITY_OFF_TARGETS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${SPINDORA_UNITY_BATCH_MAX})
    get_target_property(sources ${target} SOURCES)
    spindora_unity_skips(${target} ${sources})
    # In a batch every source is an included file, and GCC then warns about
    # test classes deriving from a fixture of the file's anonymous namespace;
    # the batch is one translation unit, so that linkage is what it should be.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  if(SPINDORA_PCH AND NOT tier STREQUAL "none")
    target_precompile_headers(${target} REUSE_FROM sp_pch_${tier})
  endif()
endfunction()

# spindora_unity_batches(): gives every unity target of the project batches
# of even size, at most SPINDORA_UNITY_BATCH_MAX sources each. Called at the
# end of the configure step: a folder may still add sources to an earlier
# folder's test program.
function(spindora_unity_batches)
  _spindora_unity_targets_below("${CMAKE_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(unity ${target} UNITY_BUILD)
    if(NOT unity)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(count 0)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.(cpp|cc|cxx)$" OR source MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${dir}")
      get_source_file_property(skip "${path}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
      if(NOT skip)
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
    if(count LESS_EQUAL SPINDORA_UNITY_BATCH_MAX)
      set(size ${SPINDORA_UNITY_BATCH_MAX})
    else()
      math(EXPR batches "(${count} + ${SPINDORA_UNITY_BATCH_MAX} - 1) / ${SPINDORA_UNITY_BATCH_MAX}")
      math(EXPR size "(${count} + ${batches} - 1) / ${batches}")
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${size})
  endforeach()
endfunction()

function(_spindora_unity_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _spindora_unity_targets_below("${subdir}" below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
