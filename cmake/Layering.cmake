# The layering rule of docs/architecture.md ("Layers"), checked by the test
# layering_check (tests/layering):
# - the base and the model and device libraries use neither Qt Widgets, curl
#   nor D-Bus anywhere in their link closure;
# - a source folder includes no header of a layer above it (the base none
#   of any other layer).

set(SPINDORA_LAYER_CHECKED sp_foundation sp_model_ sp_devices sp_media_engine)
# Matched against every name in the link closure, case-insensitively.
set(SPINDORA_LAYER_FORBIDDEN_LINKS "widgets|dbus|curl")
# "<folder of src>=<first folders of the headers it must not include>".
set(SPINDORA_LAYER_INCLUDE_RULES
    "foundation=platform|ui|app|model|devices|media|online"
    "platform=ui|app|model|devices|media|online"
    "model=platform|ui|app|media|online"
    "devices=ui|app|media|online"
    "ui=platform|app|model|devices|media|online"
    "media/engine=platform|ui|app|devices|online|media/views")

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
# dependencies' link items, private ones of static libraries included.
function(spindora_link_closure target out)
  set(seen)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current})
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
endfunction()

# Writes the closures of the checked libraries to file for the check.
function(spindora_write_link_closures file)
  set(text "# Generated at configure time: link closures of the checked libraries.\n")
  set(checked)
  foreach(target IN LISTS ARGN)
    spindora_link_closure(${target} closure)
    list(APPEND checked ${target})
    string(APPEND text "set(closure_${target} \"${closure}\")\n")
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
