# Helpers shared by every unit folder.

# suite_library(<name> [STATIC|SHARED] SOURCES ... [LIBS ...])
function(suite_library name)
  cmake_parse_arguments(ARG "STATIC;SHARED" "" "SOURCES;LIBS" ${ARGN})
  set(kind STATIC)
  if(ARG_SHARED)
    set(kind SHARED)
  endif()
  add_library(${name} ${kind} ${ARG_SOURCES})
  # Includes name the path from the top of the tree: #include "materials/foundation/DataStream.h".
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# suite_plugin(<name> SOURCES ... LIBS ... [DEPENDS target ...] [REPORTS template ...]): a plug-in the host's
# design libraries load by path, <name>.so. Only its C entry points are visible and the static libraries it links
# stay inside it, so that two plug-ins loaded into one host keep their own values; every symbol is resolved when
# it is linked, not when a host loads it. DEPENDS names what must lie in its folder when it runs (catalogue
# tables, the programs it loads); its report templates go beside it, where it looks for them ("Forms/Report/").
# DESCRIPTION goes into its version block, which the plug-in and the host read its version from.
function(suite_plugin name)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "SOURCES;LIBS;DEPENDS;REPORTS" ${ARGN})
  suite_library(${name} SHARED SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS})
  suite_version_block(${name} TYPE 2 FILE ${name}.so DESCRIPTION "${ARG_DESCRIPTION}")
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  foreach(template ${ARG_REPORTS})
    get_filename_component(template_name ${template} NAME)
    configure_file(${template} ${CMAKE_CURRENT_BINARY_DIR}/Forms/Report/${template_name} COPYONLY)
  endforeach()
endfunction()

# The test programs whose output depends on numbers or text: every case runs once more under a Russian locale
# (its copy carries the suffix ".ru" and the label "russian"), where the C library writes "1,5". The copy runs
# beside the original: SUITE_TEST_COPY=ru tells tests that write files of a fixed name to keep theirs apart, and
# platform/testing/TestCopyLocale.cpp, compiled into every test program, sets the copy's locale from it before main
# (test discovery gives a property one value: a list of variables would reach the test as the first alone).
set(SUITE_RUSSIAN_TESTS
  materials_foundation_tests materials_foundation_widgets_tests materials_units_tests materials_model_tests
  materials_space_tests materials_services_tests materials_catalog_tests materials_propdefs_tests
  materials_window_tests om_ocl_tests plugins_common_tests plugins_common_widgets_tests spring_logic_tests spring_tests
  pressel_logic_tests pressel_tests tensel_logic_tests tensel_tests drivax_tests)

# suite_tests(<name> SOURCES ... LIBS ...): one GoogleTest executable; each test case is a CTest test.
function(suite_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/platform/testing/TestCopyLocale.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} suite_testing GTest::gtest GTest::gmock GTest::gtest_main)
  # The code under test is the libraries' optimised code; the test bodies themselves, heavy with assertion
  # templates, compile a quarter faster at -O1.
  target_compile_options(${name} PRIVATE -O1)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE SUITE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    SUITE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  # A case is listed under the name its suite's name generator gives (never the printed value, which for some
  # types is the bytes of the object), so that names are the same in every build.
  # Suites named ...OnDisplay need an X display: each of their cases runs on an X server of its own (the launcher
  # starts xvfb-run for the tests whose entry sets SUITE_ON_DISPLAY, label "display"), every other case without one.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/platform/testing/on-display)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES TEST_FILTER "-*OnDisplay.*"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES TEST_FILTER "*OnDisplay.*"
    PROPERTIES LABELS display ENVIRONMENT "SUITE_ON_DISPLAY=1")
  if(name IN_LIST SUITE_RUSSIAN_TESTS)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES TEST_SUFFIX .ru TEST_FILTER "-*OnDisplay.*"
      PROPERTIES LABELS russian
                 ENVIRONMENT "SUITE_TEST_COPY=ru")
  endif()
endfunction()

# suite_test_support(<name> [WHOLE] SOURCES ... LIBS ...): what the test programs of a folder and of the folders
# above it share (fixtures, stand-ins, helpers), from the folder's tests/; built once and linked by every test
# program that uses it, never compiled into another folder's program by path. Compiled like the test bodies.
# WHOLE: every program that links it gets all of it, for sources that only register a test environment, which
# no test names.
function(suite_test_support name)
  cmake_parse_arguments(ARG "WHOLE" "" "SOURCES;LIBS" ${ARGN})
  set(library ${name})
  if(ARG_WHOLE)
    set(library ${name}_objects)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  endif()
  add_library(${library} STATIC ${ARG_SOURCES})
  target_include_directories(${library} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${library} PUBLIC ${ARG_LIBS} suite_testing GTest::gtest GTest::gmock)
  target_compile_options(${library} PRIVATE -O1)
  target_compile_definitions(${library} PRIVATE SUITE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    SUITE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
endfunction()

# suite_benchmark(<name> SOURCES ... LIBS ...): built by CI, never timed by a test; ./dev bench runs every one
# and tools/benchmarks.tsv pairs their figures with baselines and goals.
function(suite_benchmark name)
  if(NOT SUITE_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/platform/testing/TestCopyLocale.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} suite_testing benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE SUITE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_property(GLOBAL APPEND PROPERTY SUITE_BENCHMARK_MANIFEST "${name}\t$<TARGET_FILE:${name}>")
  set_property(GLOBAL APPEND PROPERTY SUITE_BENCHMARK_TARGETS ${name})
endfunction()

# suite_fuzz(<name> SOURCES ... LIBS ... [SEEDS dir ...] [RUNS n]): a target exporting LLVMFuzzerTestOneInput.
# In the normal build it is linked with our own mutation driver and run briefly as a test (RUNS inputs at most,
# 10 s at most): a crash fails it. In the sanitizer build of ./dev fuzz (SUITE_FUZZ_ENGINE=libfuzzer, clang) it
# is a libFuzzer program under ASan/UBSan, and its test replays the seeds, where the reproducers of crashes
# once found are kept. Crash reproducers go into a seed folder as regression-<what>.
function(suite_fuzz name)
  cmake_parse_arguments(ARG "" "RUNS" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(NOT ARG_RUNS)
    set(ARG_RUNS 20000)
  endif()
  if(SUITE_FUZZ_ENGINE STREQUAL "libfuzzer")
    add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/platform/testing/TestCopyLocale.cpp)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name} COMMAND ${name} -runs=0 -rss_limit_mb=512 -malloc_limit_mb=512 ${ARG_SEEDS})
  else()
    add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/FuzzDriver.cpp)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/cmake/FuzzDriver.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    add_test(NAME ${name} COMMAND ${name} --runs=${ARG_RUNS} --seconds=10 ${ARG_SEEDS})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS fuzz)
  set_property(GLOBAL APPEND PROPERTY SUITE_FUZZ_TARGETS ${name})
  string(REPLACE ";" "," seed_list "${ARG_SEEDS}")
  set_property(GLOBAL APPEND PROPERTY SUITE_FUZZ_MANIFEST "${name}\t$<TARGET_FILE:${name}>\t${seed_list}")
endfunction()

# Called once at the end of the top CMakeLists: the lists ./dev bench and ./dev fuzz read (one program a line:
# name, program and, for fuzz targets, the seed folders separated by commas), and the targets that build every
# benchmark program (with the data each one names as its dependency) and every fuzz target.
function(suite_manifests)
  get_property(benchmarks GLOBAL PROPERTY SUITE_BENCHMARK_MANIFEST)
  list(JOIN benchmarks "\n" content)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bench-targets.tsv CONTENT "${content}\n")
  get_property(benchmark_targets GLOBAL PROPERTY SUITE_BENCHMARK_TARGETS)
  add_custom_target(bench_targets)
  if(benchmark_targets)
    add_dependencies(bench_targets ${benchmark_targets})
  endif()
  suite_fuzz_manifest()
endfunction()

function(suite_fuzz_manifest)
  get_property(targets GLOBAL PROPERTY SUITE_FUZZ_TARGETS)
  get_property(lines GLOBAL PROPERTY SUITE_FUZZ_MANIFEST)
  add_custom_target(fuzz_targets)
  if(targets)
    add_dependencies(fuzz_targets ${targets})
  endif()
  list(JOIN lines "\n" content)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.tsv CONTENT "${content}\n")
endfunction()

# The version block of a library (TYPE 2) or program (TYPE 1) in its ELF section ".suite_version", from
# the project's version (its layout and writer: platform/version); Ornil2's FsModuleVersionInfo and Drivax read it
# through suite_version. FILE names the file when it is not the usual one (a plug-in has no "lib" prefix).
function(suite_version_block target)
  cmake_parse_arguments(VB "" "TYPE;DESCRIPTION;FILE" "" ${ARGN})
  if(NOT VB_TYPE)
    set(VB_TYPE 2)
  endif()
  set(VB_NAME ${target})
  string(MAKE_C_IDENTIFIER ${target} VB_ID)
  set(VB_PRODUCT "Engineering suite")
  set(VB_COPYRIGHT "")
  if(VB_FILE)
  elseif(VB_TYPE EQUAL 1)
    set(VB_FILE ${target})
  else()
    set(VB_FILE "lib${target}.so")
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_block.cpp)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/VersionBlock.cpp.in ${out} @ONLY)
  set_source_files_properties(${out} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# suite_without_widgets(<library> ...): libraries below the windows, which must build without widgets all the way down
# (a widget there is reached through what a layer above installs). For each, three programs built against the
# library's usage requirements, each only when its test asks (they are no part of the build): one that includes
# <QWidget>, whose test expects the compiler to refuse it; one that makes a widget through the declaration of its
# constructor alone (cmake/WidgetProbe.cpp), whose test expects the linker to refuse it; and one with no widget, whose
# test expects it to build, so that a refusal is the widget's and not the probe's. The tests build in the build
# folder, one at a time.
function(suite_without_widgets)
  foreach(library IN LISTS ARGN)
    foreach(probe header symbol allowed)
      set(target ${library}_widget_probe_${probe})
      add_executable(${target} EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/WidgetProbe.cpp)
      target_link_libraries(${target} PRIVATE ${library})
      if(NOT probe STREQUAL "allowed")
        string(TOUPPER ${probe} kind)
        target_compile_definitions(${target} PRIVATE SUITE_PROBE_WIDGET_${kind})
      endif()
      add_test(NAME ${library}_widgets_${probe}
        COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${target})
      set_tests_properties(${library}_widgets_${probe} PROPERTIES RESOURCE_LOCK suite_build_folder LABELS widgets)
    endforeach()
    set_tests_properties(${library}_widgets_header PROPERTIES
      PASS_REGULAR_EXPRESSION "QWidget[': ]+(No such file or directory|file not found)")
    set_tests_properties(${library}_widgets_symbol PROPERTIES
      PASS_REGULAR_EXPRESSION "(undefined reference to|undefined symbol:) .?QWidget::")
  endforeach()
endfunction()
