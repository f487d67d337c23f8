# Helpers that every folder's CMakeLists.txt uses, so that adding a source or
# test file needs no edit here: each folder collects its own files.

# Source folders in the order of the system's layout; tests/ mirrors them.
# The modules the program loads on first use (src/platform/modules) lie
# here, in the installation's layout: "lib/spindora" beside "bin".
set(SPINDORA_MODULE_DIR "${PROJECT_BINARY_DIR}/lib/spindora")

set(SPINDORA_FOLDERS
    foundation
    platform/crash platform/keepawake platform/ble platform/ant platform/mail
    platform/web platform/http platform/audio platform/modules platform/net
    ui
    model/speed model/workout model/workout/import model/rider model/training model/ride
    devices
    app/shell app/ride app/connections app/display app/library app/downloads app/history
    media app/editor
    online/platforms online/cloud/content online/cloud online/group
    app/settings/storage app/settings app/settings/zones app/settings/performance app/platforms app/layout
    online/group/tether online/group/remote online/group/race app/remote app/group
    online/tablestore online/service
    media/engine media/views media/module app/program)

set(SPINDORA_SRC_DIR "${PROJECT_SOURCE_DIR}/src")
# Validation data (schemas, real sample files) lives beside the repository.
get_filename_component(SPINDORA_SHARED_DIR "${PROJECT_SOURCE_DIR}/../shared" ABSOLUTE)

# spindora_library(<target> [SHARED | MODULE_PART] [EXCLUDE <files>...] [DEPENDS <libs>...])
# Builds the .cpp files of the calling folder (not its subfolders) into a
# static library; EXCLUDE names files of the folder that belong elsewhere
# (a program's main.cpp). Includes are written from src/: "foundation/x.h".
# MODULE_PART: a module links the library's objects too (spindora_module_part).
function(spindora_library target)
  cmake_parse_arguments(ARG "SHARED;MODULE_PART" "" "EXCLUDE;DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
  endforeach()
  if(ARG_SHARED)
    # Shared by the program and its modules: one copy of its state.
    add_library(${target} SHARED ${sources})
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/lib")
  else()
    add_library(${target} STATIC ${sources})
  endif()
  target_include_directories(${target} PUBLIC "${SPINDORA_SRC_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  spindora_automoc(${target})
  # The widgets' folders share the larger precompiled header (cmake/BuildSpeed.cmake).
  file(RELATIVE_PATH folder "${SPINDORA_SRC_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  if(ARG_SHARED)
    # The precompiled headers are made for the programs' position-independent
    # executables, not for a shared library.
    spindora_speed_up(${target} none)
  elseif(ARG_MODULE_PART)
    spindora_module_part(${target})
  elseif(folder MATCHES "^(ui|app)(/|$)")
    spindora_speed_up(${target} widgets)
  else()
    spindora_speed_up(${target} core)
  endif()
endfunction()

# spindora_module(<target> <file name> <sources>... [OBJECTS <libraries>...])
# A module the program loads on first use (src/platform/modules):
# "<file name>.so" in SPINDORA_MODULE_DIR, the installation's "lib/spindora",
# with no "lib" prefix. Includes are written from src/. Only what the module
# marks for export is visible: its own copies of the files it compiles stay
# out of the program's symbol lookup. OBJECTS: libraries of
# spindora_module_part whose objects the module takes as they are, instead of
# compiling their sources once more (the module's copy all the same: objects,
# not the library). The caller adds the libraries it links.
function(spindora_module target file_name)
  cmake_parse_arguments(ARG "" "" "OBJECTS" ${ARGN})
  set(objects)
  foreach(library IN LISTS ARG_OBJECTS)
    list(APPEND objects "$<TARGET_OBJECTS:${library}>")
  endforeach()
  add_library(${target} MODULE ${ARG_UNPARSED_ARGUMENTS} ${objects})
  target_include_directories(${target} PRIVATE "${SPINDORA_SRC_DIR}")
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${file_name}
                        LIBRARY_OUTPUT_DIRECTORY "${SPINDORA_MODULE_DIR}"
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  spindora_automoc(${target})
  spindora_speed_up(${target} module)
endfunction()

# spindora_module_part(<library>): a static library whose objects a module
# takes as well (spindora_module OBJECTS), compiled once as the module needs
# them: position-independent, with hidden visibility and the module tier's
# precompiled header. The test programs that link the library see no
# difference: a program exports none of its symbols either way.
function(spindora_module_part target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  spindora_speed_up(${target} module)
endfunction()

# Test programs that run threads of their own; they carry the CTest label
# "threaded" and are built and run once more under ThreadSanitizer (the tsan
# preset builds them through the target "threaded_tests"; `ctest --preset
# tsan` runs them). There a program is made of only the files its folder
# names THREADED in spindora_test (all of its files without that list): the
# files whose tests start a thread that runs our code (a worker, QThread,
# std::thread or std::async, a thread pool given our work, a service's own
# thread, FFmpeg's or SDL's threads of our player, a child program of ours
# that does). A race needs two threads of our code: the threads Qt starts
# for its own work (the raster painter's pool, the network and D-Bus
# threads) and those of foreign children (LibreOffice, node) run none of
# it, so a test whose only threads are those only costs build and run time
# under ThreadSanitizer. A test file that starts threads of ours goes into
# its folder's THREADED list (tests/tools/thread-probe tells).
set(SPINDORA_THREADED_TESTS
    foundation_tests platform_ble_tests platform_ant_tests model_training_tests
    devices_tests app_shell_tests app_layout_tests app_history_tests app_connections_tests
    app_display_tests app_ride_program_tests app_ride_resume_tests app_ride_route_tests
    app_program_tests media_engine_tests media_views_tests media_tests
    online_cloud_tests online_content_tests platform_http_tests online_group_tether_tests
    online_group_remote_tests online_platforms_tests app_platforms_tests app_library_day_tests
    app_downloads_tests platform_audio_tests online_group_tests app_group_tests
    online_group_race_tests)

# A test program runs under CTest as a few processes, each taking its share
# of the program's tests (GoogleTest's sharding), not as one process per test:
# a sanitizer build of a program that links Qt takes seconds to start, which
# over thousands of tests was most of the test stage. Failures print only the
# failing tests (GTEST_BRIEF). One test by hand:
#   build/test/tests/app/shell/app_shell_tests --gtest_filter='AnswerRowsTest.*'
set(SPINDORA_TEST_SHARDS 3 CACHE STRING "Processes a test program is split into under CTest")

# The test main sets the platform (offscreen), the sanitizer options and the
# data paths itself, so only the shard is passed in the environment.
function(spindora_test_shards name)
  math(EXPR last "${SPINDORA_TEST_SHARDS} - 1")
  foreach(index RANGE ${last})
    set(test ${name}.${index})
    add_test(NAME ${test} COMMAND ${name})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT
        "GTEST_TOTAL_SHARDS=${SPINDORA_TEST_SHARDS};GTEST_SHARD_INDEX=${index};GTEST_BRIEF=1"
        ${ARGN})
  endforeach()
endfunction()

# spindora_test(<name> [GL [NO_ENTRY]] [SOURCES <files>...] [THREADED <files>...]
#               [DEPENDS <libs>...] [SCREENS <options>...] [MONITORS <W>x<H>...])
# One test program per name. Without SOURCES it takes every *_test.cpp of the
# calling folder. THREADED names the files (of those) whose tests start
# threads: a program of SPINDORA_THREADED_TESTS is built of only these under
# ThreadSanitizer, as a race needs two threads (see SPINDORA_THREADED_TESTS).
# A folder that names the program of an earlier folder joins it: its sources and libraries go into that program, so that small test
# folders over the same libraries share one program and one link. GL marks programs that show OpenGL or web views: they run in
# a real X server (Xvfb), and leak detection is off for them because Mesa and
# the web engine leak at exit. SCREENS gives that server's screens (windows
# larger than a screen are cut off in screenshots); one of 1600x1200 by default.
# MONITORS runs a GL test on an Xorg server instead (scripts/xdummy-run.sh)
# whose one X screen RandR splits into these monitors side by side: Xvfb
# gives each screen one monitor, and a window cannot move between X screens.
# NO_ENTRY makes a GL program without its CTest entry: its entries come from
# spindora_gl_entry, each running a part of it (the window tests' program,
# tests/app/program/, runs each file's tests in a process of their own).
# spindora_gl_entry(<test> <program file> [FILTER <gtest filter>] [SCREENS <options>...]
#                   [MONITORS <W>x<H>...] [ENVIRONMENT <var=value>...])
# A CTest entry that runs a GL test program (or the tests FILTER picks from
# it) in its own X server: Xvfb with SCREENS (one screen of 1600x1200 by
# default), or the Xorg server of MONITORS (see spindora_test).
function(spindora_gl_entry test program)
  cmake_parse_arguments(ARG "" "FILTER" "SCREENS;MONITORS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_SCREENS)
    set(ARG_SCREENS -screen 0 1600x1200x24)
  endif()
  list(JOIN ARG_SCREENS " " screens)
  if(ARG_MONITORS)
    set(server "${PROJECT_SOURCE_DIR}/scripts/xdummy-run.sh" ${ARG_MONITORS} --)
  else()
    set(server xvfb-run -a -s "${screens}")
  endif()
  set(filter)
  if(ARG_FILTER)
    set(filter "--gtest_filter=${ARG_FILTER}")
  endif()
  add_test(NAME ${test} COMMAND ${server} ${program} ${filter})
  # No session bus: without an address, the first D-Bus user (the
  # accessibility bridge of a web view, the keep-awake) has libdbus fork
  # dbus-launch from a threaded, sanitized process, and that child can
  # hang for good. An address that does not exist fails at once.
  # A window test takes minutes where most others take seconds: CTest
  # starts the costly ones first (until it has times of its own from a
  # run), so that on few cores the last minutes do not run one of them alone.
  # The quarantine's size as in tests/support/test_main.cpp, for the
  # program's own processes the window tests start.
  set(environment QT_QPA_PLATFORM=xcb ASAN_OPTIONS=new_delete_type_mismatch=0:detect_leaks=0:quarantine_size_mb=16
      DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/spindora-test-bus ${ARG_ENVIRONMENT})
  set_tests_properties(${test} PROPERTIES COST 100 ENVIRONMENT "${environment}")
endfunction()

function(spindora_test name)
  # SCREENS: the X server's screen options of a GL test (default one screen).
  cmake_parse_arguments(ARG "GL;NO_ENTRY" "" "SOURCES;DEPENDS;SCREENS;MONITORS;THREADED" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  endif()
  # Under ThreadSanitizer a program of SPINDORA_THREADED_TESTS is made of
  # the files whose tests start threads (THREADED; all files without it).
  if(SPINDORA_SANITIZE STREQUAL "thread" AND ARG_THREADED)
    set(ARG_SOURCES ${ARG_THREADED})
  endif()
  if(TARGET ${name})
    if(ARG_GL)
      message(FATAL_ERROR "${name}: a GL test program takes no other folder's tests")
    endif()
    target_sources(${name} PRIVATE ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
    spindora_unity_skips(${name} ${ARG_SOURCES})
    spindora_automoc(${name})
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  spindora_automoc(${name})
  target_link_libraries(${name} PRIVATE sp_test_support ${ARG_DEPENDS})
  spindora_speed_up(${name} tests)
  set(properties)
  if(name IN_LIST SPINDORA_THREADED_TESTS)
    set(properties LABELS threaded)
    # One target builds them all (the tsan build preset).
    if(NOT TARGET threaded_tests)
      add_custom_target(threaded_tests)
    endif()
    add_dependencies(threaded_tests ${name})
  endif()
  if(ARG_GL)
    if(NOT ARG_NO_ENTRY)
      spindora_gl_entry(${name} $<TARGET_FILE:${name}> SCREENS ${ARG_SCREENS} MONITORS ${ARG_MONITORS})
    endif()
  else()
    spindora_test_shards(${name} ${properties})
  endif()
endfunction()
