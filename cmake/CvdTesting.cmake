# Test helpers. Every test carries the CTest label of the top-level folder it lives in
# (tests/e2e is labelled e2e), so `ctest -L platform` runs the platform tests.
include(CTest)
include(GoogleTest)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)

# The sanitizer runtime of GCC 12 takes a thread-local block of a loaded library that happens
# to start 16 bytes into a page for one laid out by glibc before 2.25, reads a bogus range
# from before it and crashes LeakSanitizer's check at exit ("Tracer caught signal 11") after
# every case has passed. Its __tls_get_addr hook is off in the sanitizer build's tests; child
# programs the tests start inherit the setting.
set(CVD_TEST_ENVIRONMENT "")
if(CVD_SANITIZE)
  set(CVD_TEST_ENVIRONMENT "ASAN_OPTIONS=intercept_tls_get_addr=0")
endif()

function(cvd_folder_label out_var)
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX MATCH "^[^/]+" top "${rel}")
  if(top STREQUAL "tests")
    string(REGEX MATCH "^tests/[^/]+" sub "${rel}")
    string(REPLACE "tests/" "" top "${sub}")
  endif()
  set(${out_var} "${top}" PARENT_SCOPE)
endfunction()

# cvd_add_gtest(<name> SOURCES <files...> [LIBS <targets...>])
# Builds one GoogleTest program and registers each of its cases with CTest.
function(cvd_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} cvd_testsupport GTest::gtest_main GTest::gmock)
  cvd_folder_label(label)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES LABELS "${label}" ENVIRONMENT "${CVD_TEST_ENVIRONMENT}")
endfunction()

# cvd_add_bench(<name> SOURCES <files...> [LIBS <targets...>] [ARGS <args...>])
# Builds one benchmark program and registers it with CTest under the label bench. The
# default test run leaves benchmarks out; scripts/run-bench runs them and shows their output.
function(cvd_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} cvd_testsupport)
  add_test(NAME ${name} COMMAND ${name} ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES LABELS bench RUN_SERIAL TRUE
                                           ENVIRONMENT "${CVD_TEST_ENVIRONMENT}")
endfunction()
