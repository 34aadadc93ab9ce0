# cmake -D PROGRAM=<test program> -P CvdUnlistedCases.cmake
# The test <program>_lists_its_cases, which ctest has only when it found none of the program's
# cases as it started (cmake/CvdTesting.cmake): fails, naming the program, with what its
# listing says now.
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests TIMEOUT 60
                RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
message(NOTICE "${PROGRAM}: ctest found none of its cases as this run started, so none of "
               "them ran. Its listing now ends with ${result} and says:\n${said}")
message(FATAL_ERROR "no case of the program ran")
