# Configures the made-up build in offenders/ and passes only when the moc
# check stops it, naming every target planted wrong and none of the others.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${OFFENDERS}" -B "${WORK}" -G Ninja -DSPINDORA_CMAKE_DIR=${CMAKE_DIR}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "The moc check passed a build that breaks it:\n${output}")
endif()
set(expected
    "header_object compiles widget.h, which needs moc, but runs no moc"
    "source_object compiles panel.cpp, which needs moc, but runs no moc"
    "gadget compiles sub/units.h, which needs moc, but runs no moc"
    "namespace_enum compiles kinds.h, which needs moc, but runs no moc"
    "needless runs moc but none of its files declares a Qt object")
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The moc check did not name \"${line}\":\n${output}")
  endif()
endforeach()
foreach(clean IN ITEMS "with_moc" "mentions_only" "interface_only" "plain")
  string(FIND "${output}" "  ${clean} " at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "The moc check blamed \"${clean}\":\n${output}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
