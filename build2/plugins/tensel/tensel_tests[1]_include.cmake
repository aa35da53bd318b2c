if(EXISTS "/work/wt/ornil2raster/build2/plugins/tensel/tensel_tests")
  if(NOT EXISTS "/work/wt/ornil2raster/build2/plugins/tensel/tensel_tests[1]_tests.cmake" OR
     NOT "/work/wt/ornil2raster/build2/plugins/tensel/tensel_tests[1]_tests.cmake" IS_NEWER_THAN "/work/wt/ornil2raster/build2/plugins/tensel/tensel_tests" OR
     NOT "/work/wt/ornil2raster/build2/plugins/tensel/tensel_tests[1]_tests.cmake" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
    include("/usr/share/cmake-3.25/Modules/GoogleTestAddTests.cmake")
    gtest_discover_tests_impl(
      TEST_EXECUTABLE [==[/work/wt/ornil2raster/build2/plugins/tensel/tensel_tests]==]
      TEST_EXECUTOR [==[]==]
      TEST_WORKING_DIR [==[/work/wt/ornil2raster/build2/plugins/tensel]==]
      TEST_EXTRA_ARGS [==[]==]
      TEST_PROPERTIES [==[ENVIRONMENT;QT_QPA_PLATFORM=offscreen]==]
      TEST_PREFIX [==[]==]
      TEST_SUFFIX [==[]==]
      TEST_FILTER [==[]==]
      NO_PRETTY_TYPES [==[FALSE]==]
      NO_PRETTY_VALUES [==[FALSE]==]
      TEST_LIST [==[tensel_tests_TESTS]==]
      CTEST_FILE [==[/work/wt/ornil2raster/build2/plugins/tensel/tensel_tests[1]_tests.cmake]==]
      TEST_DISCOVERY_TIMEOUT [==[5]==]
      TEST_XML_OUTPUT_DIR [==[]==]
    )
  endif()
  include("/work/wt/ornil2raster/build2/plugins/tensel/tensel_tests[1]_tests.cmake")
else()
  add_test(tensel_tests_NOT_BUILT tensel_tests_NOT_BUILT)
endif()
