# The feature folders of the catalog: each is one library with its own tests, built the same way.
include_guard(GLOBAL)

# catalog_feature(<folder> LIBS ... [TEST_LIBS ...]): the library materials_catalog_<folder> from the folder's
# *.cpp and *.h, and the test program materials_catalog_<folder>_tests from its tests/ with the catalog fixtures
# (materials_catalog_fixtures). Pictures the tests take are saved into the folder's build folder. Every catalog test
# program also runs under a Russian locale (see SUITE_RUSSIAN_TESTS).
function(catalog_feature folder)
  cmake_parse_arguments(ARG "" "" "LIBS;TEST_LIBS" ${ARGN})
  set(name materials_catalog_${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  suite_library(${name} SOURCES ${sources} LIBS ${ARG_LIBS})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
  if(tests)
    list(APPEND SUITE_RUSSIAN_TESTS ${name}_tests)
    suite_tests(${name}_tests SOURCES ${tests} LIBS ${name} ${ARG_TEST_LIBS} materials_catalog_fixtures)
    target_compile_definitions(${name}_tests PRIVATE SUITE_CATALOG_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  endif()
endfunction()
