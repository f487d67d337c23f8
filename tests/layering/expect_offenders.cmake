# Runs the layering check over the made-up build in offenders/ and passes
# only when the check fails and names every offence planted there.
cmake_minimum_required(VERSION 3.25)
execute_process(
  COMMAND "${CMAKE_COMMAND}" -DCLOSURES=${OFFENDERS}/link_closures.cmake
          -DSOURCE_DIR=${OFFENDERS}/src -P "${CHECK}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "The layering check passed a build that breaks the rule:\n${output}")
endif()
set(expected
    "sp_foundation links Qt6::Widgets"
    "sp_devices links Qt6::DBus"
    "sp_model_workout links CURL::libcurl"
    "sp_model_rider links Qt6::Widgets"
    "sp_model_training=Qt6::Widgets is no longer needed"
    "foundation/port.h includes platform/mail/curl_mail_transport.h"
    "foundation/port.h includes ui/status_form.h"
    "model/training/ring.cpp includes app/display/rider_panel.h"
    "devices/driver.cpp includes ui/draw_utils.h"
    "sp_model_rider links Fake::Kit, whose own links the check cannot see"
    "app/shell/menu.cpp includes app/ride/ride_state.h"
    "app/display/chart.h includes app/program/app_context.h"
    "app/library/grid.cpp includes app/history/training_store.h"
    "app/stray has no place in the app folders' order")
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The layering check did not name \"${line}\":\n${output}")
  endif()
endforeach()
foreach(clean IN ITEMS "sp_model_workout links Qt6::Core" "clean.cpp" "model/speed/my_speed_calculator.h"
                     "platform/ble/ble_backend.h" "app/shell/answer_router.h" "app/display/rider_grid.h"
                     "app/ride/engine.cpp")
  string(FIND "${output}" "${clean}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "The layering check blamed \"${clean}\":\n${output}")
  endif()
endforeach()
