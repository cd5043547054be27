# AddressSanitizer and UndefinedBehaviorSanitizer over every target, tests included. Any
# finding ends the process with an error, so a test that triggers one fails.
add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
  -fno-omit-frame-pointer)
# The code under test at -O1, as the sanitizers' authors advise: the suite runs in half the
# time of unoptimised code (the sample loops above all) and every finding still comes with its
# line. Line tables are all the reports need (-g1), and they compile faster than full debug
# information. The test files stay unoptimised (tests/CMakeLists.txt).
add_compile_options(-O1 -g1)
add_link_options(-fsanitize=address,undefined)

add_library(vocarta_sanitizer_defaults OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp)

# Call once at the end of the top-level file: every executable defined so far (in any folder)
# gets the sanitizer defaults.
function(vocarta_sanitizer_defaults_for_executables dir)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_t ${_targets})
    get_target_property(_type ${_t} TYPE)
    if(_type STREQUAL "EXECUTABLE")
      target_link_libraries(${_t} PRIVATE vocarta_sanitizer_defaults)
    endif()
  endforeach()
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_s ${_subdirs})
    vocarta_sanitizer_defaults_for_executables(${_s})
  endforeach()
endfunction()
