# Test helpers. Every test carries the CTest label of the top-level folder it lives in
# (tests/e2e is labelled e2e), so `ctest -L platform` runs the platform tests.
include(CTest)
include(GoogleTest)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)

# The caller's settings (testsupport/callers-settings): each test program drops them before its
# main (testsupport/own_settings.cpp, from CVD_CALLERS_SETTINGS), and ctest drops them from its
# own environment before it lists or runs any test of a folder, so that no test it starts takes
# them, script or program, whoever started ctest and in whichever folder of the build. ctest
# reads the script below first in every folder's test file (it runs once a ctest run).
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../testsupport/callers-settings" CVD_CALLERS_SETTINGS
     REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${CMAKE_CURRENT_LIST_DIR}/../testsupport/callers-settings")
list(TRANSFORM CVD_CALLERS_SETTINGS REPLACE "[*]$" "[A-Za-z0-9_]*" OUTPUT_VARIABLE callers_names)
list(JOIN callers_names "|" callers_names)
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/CvdCallersSettings.cmake" @ONLY CONTENT [==[
if(NOT CVD_CALLERS_SETTINGS_DROPPED)
  set(CVD_CALLERS_SETTINGS_DROPPED TRUE)
  execute_process(COMMAND [[@CMAKE_COMMAND@]] -E environment OUTPUT_VARIABLE environment)
  string(REGEX MATCHALL "\n(@callers_names@)=" names "\n${environment}")
  foreach(name IN LISTS names)
    string(REGEX REPLACE "[\n=]" "" name "${name}")
    unset(ENV{${name}})
  endforeach()
endif()
]==])
function(cvd_tests_take_none_of_the_callers_settings folder)
  get_property(includes DIRECTORY "${folder}" PROPERTY TEST_INCLUDE_FILES)
  set_property(DIRECTORY "${folder}" PROPERTY TEST_INCLUDE_FILES
               "${CMAKE_BINARY_DIR}/CvdCallersSettings.cmake" ${includes})
  get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    cvd_tests_take_none_of_the_callers_settings("${subfolder}")
  endforeach()
endfunction()
cmake_language(DEFER CALL cvd_tests_take_none_of_the_callers_settings "${CMAKE_SOURCE_DIR}")

function(cvd_folder_label out_var)
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX MATCH "^[^/]+" top "${rel}")
  if(top STREQUAL "tests")
    string(REGEX MATCH "^tests/[^/]+" sub "${rel}")
    string(REPLACE "tests/" "" top "${sub}")
  endif()
  set(${out_var} "${top}" PARENT_SCOPE)
endfunction()

# cvd_test_paths(<target> <PRIVATE|PUBLIC|INTERFACE> <NAME> <path> [<NAME> <path>...])
# Compile definitions that name a file or folder of the build or source tree (a program under
# test, a peer's script, fixtures): each NAME stands for a const char* holding the absolute path,
# which testsupport/tree_path.h makes when the test runs from the path relative to the build
# folder. The compile commands then hold no absolute path, so a clone of the tree in another
# folder (each CI run) takes the objects from the compiler cache instead of compiling them anew.
function(cvd_test_paths target scope)
  set(args ${ARGN})
  set(definitions)
  while(args)
    list(POP_FRONT args name path)
    list(APPEND definitions
         "${name}=::cvd::testing::TreePath(\"$<PATH:RELATIVE_PATH,${path},${PROJECT_BINARY_DIR}>\")")
  endwhile()
  target_compile_definitions(${target} ${scope} ${definitions})
  target_compile_options(${target} ${scope} "SHELL:-include testsupport/tree_path.h")
endfunction()

# The IETF base modules' store (mib/testsupport/base_store.h), compiled once per ctest run by
# the fixture base_store before the cases of the programs that take these properties.
set(CVD_BASE_STORE_FIXTURE FIXTURES_REQUIRED base_store ENVIRONMENT
    "CVD_TEST_BASE_STORE=${PROJECT_BINARY_DIR}/mib/testsupport/base-store/mymibs.bin")

# How long ctest waits for a test program to list its cases, in seconds: far longer than any
# takes, for a loaded machine.
if(NOT DEFINED CVD_TEST_LIST_TIMEOUT)
  set(CVD_TEST_LIST_TIMEOUT 60)
endif()

# cvd_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [PROPERTIES <test properties...>])
# Builds one GoogleTest program and registers each of its cases with CTest, with the properties
# given (as name value pairs) besides its label. The programs a case starts end with it
# (testsupport/programs_end_with_test.h).
#
# ctest lists the cases when it starts, from the program as it is then, into a list file it
# keeps until the program changes. A listing that fails or outlasts CVD_TEST_LIST_TIMEOUT stops
# ctest with an error naming the program. ctest runs that start at once in one build folder
# take turns at the list file (a lock), so that none reads it half written or writes into
# another's. A program built of which ctest found no case (its listing printed none, or the
# list was cut short) gets the failing test <name>_lists_its_cases, which names it
# (CvdUnlistedCases.cmake).
function(cvd_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} cvd_testsupport cvd_test_programs_end
                                        GTest::gtest_main GTest::gmock)
  target_compile_options(${name} PRIVATE ${CVD_TEST_SOURCE_OPTIONS})
  cvd_folder_label(label)
  set(lock "${CMAKE_CURRENT_BINARY_DIR}/${name}_list.lock")
  set(before "${CMAKE_CURRENT_BINARY_DIR}/${name}_list_before.cmake")
  set(after "${CMAKE_CURRENT_BINARY_DIR}/${name}_list_after.cmake")
  file(WRITE "${before}" "file(LOCK [==[${lock}]==] GUARD PROCESS)\n")
  file(GENERATE OUTPUT "${after}" CONTENT
"file(LOCK [==[${lock}]==] RELEASE)
if(EXISTS [==[$<TARGET_FILE:${name}>]==] AND \"\${${name}_TESTS}\" STREQUAL \"\")
  add_test(${name}_lists_its_cases [==[${CMAKE_COMMAND}]==]
           -D [==[PROGRAM=$<TARGET_FILE:${name}>]==]
           -P [==[${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CvdUnlistedCases.cmake]==])
  set_tests_properties(${name}_lists_its_cases PROPERTIES LABELS [==[${label}]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${before}")
  # A parameterized case keeps gtest's own name (Prefix/Suite.Case/Sqlite, .../0), not one made
  # of its printed parameter, which ends in a comment or names two cases alike.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${CVD_TEST_LIST_TIMEOUT}
                       NO_PRETTY_VALUES PROPERTIES LABELS "${label}" ${ARG_PROPERTIES})
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${after}")
endfunction()

# cvd_add_bench(<name> SOURCES <files...> [LIBS <targets...>] [ARGS <args...>])
# Builds one benchmark program and registers it with CTest under the label bench. The
# default test run leaves benchmarks out; scripts/run-bench runs them and shows their output.
function(cvd_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} cvd_testsupport)
  add_test(NAME ${name} COMMAND ${name} ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES LABELS bench RUN_SERIAL TRUE)
endfunction()
