# moc runs only for the targets that declare a Qt object of their own. Run
# over every target (CMAKE_AUTOMOC), it cost each of the others a moc run and
# the compile of an empty mocs_compilation.cpp: about a twentieth of a cold
# build, for a handful of libraries that need it.
#
# spindora_library, spindora_module and spindora_test switch AUTOMOC on for
# their targets where a source asks for it (spindora_automoc); a target made
# by add_library or add_executable itself sets AUTOMOC ON beside its
# definition when it needs moc. At the end of the configure step
# spindora_check_automoc looks at every target once more and stops the
# configure with one line per offender: a target with a Qt object and no moc
# would fail only at its link (a missing vtable or staticMetaObject), and a
# target that runs moc over nothing brings the cost back.
#
# The sources are read when CMake configures: a file of an existing target
# that gains its first Q_OBJECT needs `cmake --preset <preset>` again.

# A line that makes moc's work: one of its macros opening a line (as
# AUTOMOC itself looks for them), or the include of a moc output.
set(SPINDORA_MOC_LINE
    "^[ \t]*(Q_OBJECT|Q_GADGET|Q_GADGET_EXPORT|Q_NAMESPACE|Q_NAMESPACE_EXPORT)([^A-Za-z0-9_]|$)|^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*/)?(moc_[^\">/]*\\.cpp|[^\">/]*\\.moc)[\">]")

# spindora_moc_files(<out> <target>): the files of the target that moc has to
# read: its sources, and the header beside each .cpp file (AUTOMOC reads
# "x.h" with "x.cpp").
function(spindora_moc_files out target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(found)
  if(sources)
    set(seen)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${dir}")
      set(candidates "${path}")
      if(path MATCHES "\\.(cpp|cc|cxx)$")
        string(REGEX REPLACE "\\.[^.]*$" ".h" header "${path}")
        list(APPEND candidates "${header}")
      endif()
      foreach(file IN LISTS candidates)
        if(file IN_LIST seen OR NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
          continue()
        endif()
        list(APPEND seen "${file}")
        file(STRINGS "${file}" lines REGEX "${SPINDORA_MOC_LINE}" LIMIT_COUNT 1)
        if(lines)
          list(APPEND found "${file}")
        endif()
      endforeach()
    endforeach()
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# spindora_automoc(<target>): AUTOMOC on when a file of the target declares
# a Qt object (called again after a target gains sources).
function(spindora_automoc target)
  spindora_moc_files(files ${target})
  if(files)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# Every target of <dir> and its subfolders, into the list <out>.
function(_spindora_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _spindora_targets_below("${subdir}" below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# spindora_check_automoc(): stops the configure, naming each offender, where
# a compiled target's moc setting and its sources disagree.
function(spindora_check_automoc)
  _spindora_targets_below("${CMAKE_SOURCE_DIR}" targets)
  set(offences)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    spindora_moc_files(files ${target})
    get_target_property(automoc ${target} AUTOMOC)
    if(files AND NOT automoc)
      list(GET files 0 file)
      file(RELATIVE_PATH name "${CMAKE_SOURCE_DIR}" "${file}")
      list(APPEND offences
           "${target} compiles ${name}, which needs moc, but runs no moc: set AUTOMOC ON for it")
    elseif(automoc AND NOT files)
      list(APPEND offences
           "${target} runs moc but none of its files declares a Qt object: drop its AUTOMOC")
    endif()
  endforeach()
  if(offences)
    list(JOIN offences "\n  " text)
    message(FATAL_ERROR "moc set wrongly:\n  ${text}\n(cmake/Moc.cmake)")
  endif()
endfunction()
