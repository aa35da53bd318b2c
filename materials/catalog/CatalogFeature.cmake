# The feature folders of the catalog: each is one library with its own tests, built the same way.
include_guard(GLOBAL)

# catalog_feature(<folder> LIBS ... [TEST_LIBS ...] [FIXTURES ...] [SUPPORT ...]): the library
# materials_catalog_<folder> from the folder's *.cpp and *.h, and the test program materials_catalog_<folder>_tests
# from its tests/ with the catalog fixtures (materials_catalog_fixtures). FIXTURES: the sources of tests/ that the
# main window's tests share with the folder's own (its fixtures), built once as the test-support library
# materials_catalog_<folder>_fixtures. SUPPORT: sources of tests/ that the folder builds as a test-support library of
# its own (the catalog fixtures of core), left out of its test program. Pictures
# the tests and fixtures take are saved into the folder's build folder. Every catalog test program also runs under
# a Russian locale (see SUITE_RUSSIAN_TESTS).
function(catalog_feature folder)
  cmake_parse_arguments(ARG "" "" "LIBS;TEST_LIBS;FIXTURES;SUPPORT" ${ARGN})
  set(name materials_catalog_${folder})
  # A feature's tests test that feature over the folders below it; what they do through the main window is tested
  # in the catalog's own tests.
  if(materials_catalog IN_LIST ARG_TEST_LIBS)
    message(FATAL_ERROR "catalog_feature(${folder}): a feature's tests do not link the main window's materials_catalog")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  suite_library(${name} SOURCES ${sources} LIBS ${ARG_LIBS})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
  if(ARG_SUPPORT)
    list(TRANSFORM ARG_SUPPORT PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    list(REMOVE_ITEM tests ${ARG_SUPPORT})
  endif()
  if(ARG_FIXTURES)
    list(TRANSFORM ARG_FIXTURES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    list(REMOVE_ITEM tests ${ARG_FIXTURES})
    suite_test_support(${name}_fixtures SOURCES ${ARG_FIXTURES} LIBS ${name} materials_catalog_fixtures)
    target_compile_definitions(${name}_fixtures PRIVATE SUITE_CATALOG_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
    list(APPEND ARG_TEST_LIBS ${name}_fixtures)
  endif()
  if(tests)
    list(APPEND SUITE_RUSSIAN_TESTS ${name}_tests)
    suite_tests(${name}_tests SOURCES ${tests} LIBS ${name} ${ARG_TEST_LIBS} materials_catalog_fixtures)
    target_compile_definitions(${name}_tests PRIVATE SUITE_CATALOG_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  endif()
endfunction()
