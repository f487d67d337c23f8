# A radio library that talks to its service over D-Bus, as Qt Bluetooth does.
if(NOT TARGET Radio::Radio)
  add_library(Radio::DBus INTERFACE IMPORTED)
  add_library(Radio::Radio INTERFACE IMPORTED)
  set_target_properties(Radio::Radio PROPERTIES INTERFACE_LINK_LIBRARIES "Radio::Core;Radio::DBus")
  add_library(Radio::Core INTERFACE IMPORTED)
endif()
