# Fuzz targets of the parsers that read outside input. A target is one source file that
# defines LLVMFuzzerTestOneInput (and, when it needs set-up, LLVMFuzzerInitialize).
#
# In the normal build (any compiler, plain or sanitizer) each target is linked with a small
# replay driver that feeds it every file of its seed corpus and of its regression folder once;
# CTest runs it under the label of the parser's folder, so a crash once fixed stays fixed.
#
# With CVD_FUZZ=ON (clang only) every library is compiled with coverage instrumentation,
# AddressSanitizer, UndefinedBehaviorSanitizer and the C++ library's assertions (an index or
# span beyond a container's end), and each target is a libFuzzer program.
# bench/fuzz/run-fuzzers configures that build and runs the targets.
option(CVD_FUZZ "Build the fuzz targets as libFuzzer programs (needs clang)" OFF)

if(CVD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "CVD_FUZZ=ON needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()

set(CVD_FUZZ_REPLAY_MAIN "${CMAKE_CURRENT_LIST_DIR}/../testsupport/fuzz_replay_main.cpp")

# cvd_add_fuzz_target(<name> SOURCES <files...> [LIBS <targets...>]
#                     CORPUS <folders...> REGRESSIONS <folder>)
# Builds fuzz_<name>. CORPUS holds the seed inputs (real inputs of the parser); REGRESSIONS is
# the folder in the owning library's tests where inputs that once crashed are kept. Both are
# relative to the calling folder. Each target's folders are listed in
# <build>/fuzz_targets/<name>.txt for the fuzzing script.
function(cvd_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "REGRESSIONS" "SOURCES;LIBS;CORPUS" ${ARGN})
  if(NOT ARG_CORPUS OR NOT ARG_REGRESSIONS)
    message(FATAL_ERROR "cvd_add_fuzz_target(${name}): CORPUS and REGRESSIONS are required")
  endif()
  set(target fuzz_${name})
  # The replay driver comes first in its unity batch: its weak declaration of
  # LLVMFuzzerInitialize must come before a target's definition, or clang drops the attribute.
  set(replay_main)
  if(NOT CVD_FUZZ)
    set(replay_main "${CVD_FUZZ_REPLAY_MAIN}")
  endif()
  add_executable(${target} ${replay_main} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})

  set(corpus)
  foreach(dir IN LISTS ARG_CORPUS)
    cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
    list(APPEND corpus "${dir}")
  endforeach()
  set(regressions "${ARG_REGRESSIONS}")
  cmake_path(ABSOLUTE_PATH regressions BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)

  if(CVD_FUZZ)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    add_test(NAME ${target} COMMAND ${target} ${corpus} "${regressions}")
    cvd_folder_label(label)
    set_tests_properties(${target} PROPERTIES LABELS "${label}")
  endif()

  list(JOIN corpus " " corpus_text)
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/fuzz_targets/${name}.txt" CONTENT
"program=$<TARGET_FILE:${target}>
corpus=${corpus_text}
regressions=${regressions}
")
endfunction()
