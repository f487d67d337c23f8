# A made-up build that breaks the layering rule (see expect_offenders.cmake).
set(closure_sp_devices "sp_foundation;Qt6::Core;Qt6::DBus")
set(closure_sp_model_workout "sp_foundation;Qt6::Core;CURL::libcurl")
set(closure_sp_model_rider "sp_foundation;Qt6::Core;Qt6::Widgets;Qt6::Gui;Fake::Kit")
# A package's target the closure could not look into.
set(unfollowed_sp_model_rider "Fake::Kit")
set(closure_sp_model_training "sp_foundation;Qt6::Core")
set(closure_sp_foundation "Qt6::Core;Qt6::Widgets;Qt6::Gui")
set(checked_libraries "sp_foundation;sp_devices;sp_model_workout;sp_model_rider;sp_model_training")
# An exception that this build no longer needs (sp_model_training is clean).
list(APPEND SPINDORA_LAYER_EXCEPTIONS "sp_model_training=Qt6::Widgets")
