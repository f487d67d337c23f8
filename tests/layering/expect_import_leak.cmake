# Configures the made-up build in imports/ (a device library that reaches
# D-Bus only through a package's imported target) and passes only when the
# layering check over it fails and names that link.
cmake_minimum_required(VERSION 3.25)
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${IMPORTS}" -B "${WORK}" -DSPINDORA_CMAKE_DIR=${CMAKE_DIR}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The made-up build did not configure:\n${output}")
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" -DCLOSURES=${WORK}/link_closures.cmake -DSOURCE_DIR=${WORK}/no-sources
          -P "${CMAKE_DIR}/LayeringCheck.cmake"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "The layering check passed a device library that links D-Bus:\n${output}")
endif()
foreach(line IN ITEMS "sp_devices links Radio::DBus")
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The layering check did not name \"${line}\":\n${output}")
  endif()
endforeach()
foreach(clean IN ITEMS "Radio::Core" "cannot see")
  string(FIND "${output}" "${clean}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "The layering check blamed \"${clean}\":\n${output}")
  endif()
endforeach()
