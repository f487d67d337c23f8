# Fails the build with one line when the clips of the folder named by
# SPINDORA_TEST_MEDIA_FROM are not all made: their build makes them.
if(NOT EXISTS "${STAMP}")
  get_filename_component(folder "${STAMP}" DIRECTORY)
  message(FATAL_ERROR "The media tests' clips in ${folder} are not made yet: build the target "
                      "media_test_clips of the build that folder belongs to first "
                      "(cmake --build --preset test --target media_test_clips)")
endif()
