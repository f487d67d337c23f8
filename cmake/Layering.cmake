# The layering rule of docs/architecture.md ("Layers"), checked by the test
# layering_check (tests/layering):
# - the base and the model and device libraries use neither Qt Widgets, curl
#   nor D-Bus anywhere in their link closure;
# - a source folder includes no header of a layer above it (the base none
#   of any other layer);
# - the app folders include one another only downward, in their declared
#   order; nothing includes the program.
#
# The top-level CMakeLists.txt includes this file before its first
# find_package, so that every imported target is global: the check runs in
# tests/layering, and a target a folder found for itself (Qt Bluetooth in
# the platform) is visible there, with its interface links.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(CMAKE_FIND_PACKAGE_TARGETS_GLOBAL ON)
endif()

set(SPINDORA_LAYER_CHECKED sp_foundation sp_model_ sp_devices sp_media_engine)
# Matched against every name in the link closure, case-insensitively.
set(SPINDORA_LAYER_FORBIDDEN_LINKS "widgets|dbus|curl")
# The app folders from the bottom up: each includes only the ones before it.
set(SPINDORA_APP_ORDER shell display layout library downloads history connections ride group editor settings platforms remote program)
# "<folder of src>=<first folders of the headers it must not include>".
set(SPINDORA_LAYER_INCLUDE_RULES
    "foundation=platform|ui|app|model|devices|media|online"
    "platform=ui|app|model|devices|media|online"
    "model=platform|ui|app|media|online"
    "devices=ui|app|media|online"
    "ui=platform|app|model|devices|media|online"
    "media/engine=platform|ui|app|devices|online|media/views")
set(_above ${SPINDORA_APP_ORDER})
foreach(_folder IN LISTS SPINDORA_APP_ORDER)
  list(POP_FRONT _above)
  # The program is included by nobody; it has no folder above it.
  if(_above)
    list(TRANSFORM _above PREPEND "app/" OUTPUT_VARIABLE _headers)
    list(JOIN _headers "|" _headers)
    list(APPEND SPINDORA_LAYER_INCLUDE_RULES "app/${_folder}=${_headers}")
  endif()
endforeach()
unset(_above)
unset(_folder)
unset(_headers)

# The allowed exceptions, all of them, as "<library>=<what it links>". Each
# one names what must move before its line goes; the check fails when an
# exception is no longer needed, so the list stays true.
set(SPINDORA_LAYER_EXCEPTIONS)

# Names a link item stands for, without the generator expressions around it.
function(_spindora_link_item_name item out)
  string(REGEX REPLACE "^\\$<(LINK_ONLY|TARGET_NAME_IF_EXISTS):(.*)>$" "\\2" item "${item}")
  if(item MATCHES "^\\$<")
    string(REGEX REPLACE "^.*:([^:>]*)>*$" "\\1" item "${item}")
  endif()
  set(${out} "${item}" PARENT_SCOPE)
endfunction()

# Every library target reaches when it is linked: its own and its
# dependencies' link items, private ones of static libraries included, and
# the interface links of the imported targets among them. unfollowed gets
# the names of packages' targets ("Pkg::Name") that are no target here: the
# check cannot see what they link, so it counts them as offences.
function(spindora_link_closure target out unfollowed)
  set(seen)
  set(blind)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current})
      if(current MATCHES "::")
        list(APPEND blind ${current})
      endif()
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND pending ${aliased})
      continue()
    endif()
    set(items)
    get_target_property(type ${current} TYPE)
    get_target_property(imported ${current} IMPORTED)
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${current} LINK_LIBRARIES)
      if(own)
        list(APPEND items ${own})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND items ${interface})
    endif()
    foreach(item IN LISTS items)
      _spindora_link_item_name("${item}" name)
      if(name AND NOT name IN_LIST seen)
        list(APPEND seen ${name})
        list(APPEND pending ${name})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
  set(${unfollowed} ${blind} PARENT_SCOPE)
endfunction()

# Writes the closures of the checked libraries to file for the check.
function(spindora_write_link_closures file)
  set(text "# Generated at configure time: link closures of the checked libraries.\n")
  set(checked)
  foreach(target IN LISTS ARGN)
    spindora_link_closure(${target} closure unfollowed)
    list(APPEND checked ${target})
    string(APPEND text "set(closure_${target} \"${closure}\")\n")
    string(APPEND text "set(unfollowed_${target} \"${unfollowed}\")\n")
  endforeach()
  string(APPEND text "set(checked_libraries \"${checked}\")\n")
  file(WRITE "${file}" "${text}")
endfunction()

# The libraries of the build that the rule checks.
function(spindora_checked_libraries out)
  set(found)
  foreach(folder IN LISTS SPINDORA_FOLDERS)
    set(dir "${PROJECT_SOURCE_DIR}/src/${folder}")
    if(EXISTS "${dir}/CMakeLists.txt")
      get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
      foreach(target IN LISTS targets)
        foreach(prefix IN LISTS SPINDORA_LAYER_CHECKED)
          if(target MATCHES "^${prefix}")
            list(APPEND found ${target})
          endif()
        endforeach()
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()
