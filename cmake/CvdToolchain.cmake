# Compiler and linker settings that make a build from scratch quicker without changing what is
# built or tested.

# The fastest linker at hand: mold (Debian's mold package, which scripts/install-deps
# installs), else lld; GNU ld when neither is there. Linking 100-odd test programs with full
# debug information is a good part of a build, and both are several times quicker than ld.
find_program(CVD_MOLD NAMES ld.mold mold)
find_program(CVD_LLD ld.lld)
if(CVD_MOLD)
  add_link_options(-fuse-ld=mold)
elseif(CVD_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Debug information. The plain build keeps full debug information, split off into a .dwo file
# beside each object, so neither the assembler's output nor the linker carries it. It names the
# build folder, so that gdb finds the .dwo files and the sources from any folder (a test's own,
# `gdb -p`, a core file): the compiler writes CVD_BUILD_DIR_MARK, a stand-in of 1,024
# characters, longer than any build folder's path is likely to be and short enough that every
# file's path below it stays within PATH_MAX, and the compile launcher (cmake/compile-relative)
# writes the build folder over it and over each shorter form of it that the compiler writes
# (the line table's working folder drops the last slash), padded with slashes, in each object
# and .dwo file that it has compiled or taken from the cache. The cache keeps the stand-in, so
# a clone in another folder still takes its objects from it. A build folder whose path is
# longer than the stand-in is named "." as the sanitizer build's is: gdb then finds its .dwo
# files from it alone.
# The sanitizer build keeps line tables only (-g1), in the programs themselves: enough for
# symbolised reports with file and line (named from its build folder), and it compiles at -O1,
# the level AddressSanitizer's manual recommends; at -O2 with full debug information its
# instrumented objects take more than twice as long to compile.
set(CVD_BUILD_DIR_MARK .)
if(CVD_SANITIZE)
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )(-O[0-9s]|-g[0-9]?)( |$)" " " flags
           "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
    string(REGEX REPLACE " +" " " flags "-O1 -g1 ${flags}")
    string(STRIP "${flags}" flags)
    set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "${flags}")
  endforeach()
  add_compile_options(-ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
else()
  # The launcher pads the build folder with one slash at least, in the form without the last
  # slash too: the folder's path may hold up to the stand-in's length less two.
  string(LENGTH "${PROJECT_BINARY_DIR}" length)
  if(length LESS_EQUAL 1022)
    string(REPEAT "/" 1007 slashes)
    set(CVD_BUILD_DIR_MARK "/cvd-build-folder${slashes}")
    add_compile_options(-fmacro-prefix-map=${PROJECT_BINARY_DIR}=.)
  else()
    message(STATUS "The build folder's path is longer than 1,022 characters: gdb finds the "
                   "split debug information from the build folder only")
  endif()
  add_compile_options($<$<CONFIG:RelWithDebInfo,Debug>:-gsplit-dwarf>)
  # Without the assignment tracking that refines variable locations in optimised code: it takes
  # 12 to 14 % of a library's compile at -O2. Lines, types and the call stack stay as they are;
  # gdb shows a local of optimised code as <optimized out> a little more often. GCC's flag:
  # clang refuses it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<CONFIG:RelWithDebInfo>:-fno-var-tracking-assignments>)
  endif()
  if(CVD_BUILD_DIR_MARK STREQUAL .)
    add_compile_options(-ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
  else()
    add_compile_options(-fdebug-prefix-map=${PROJECT_BINARY_DIR}=${CVD_BUILD_DIR_MARK})
  endif()
endif()

# The sources of the test programs themselves (not the libraries they test, which keep the
# configuration's level) compile without optimisation and with line tables only: a test source
# is mostly GoogleTest's macros and templates, and at -O2 with full debug information it takes
# two to three times as long to compile as at -O0 -g1 (-O1 costs another 10 to 15 %), while the
# tests run no slower to speak of: their time goes to the code under test, to peers and waits.
# The sanitizer build compiles them with AddressSanitizer only: the UndefinedBehaviorSanitizer's
# checks of every arithmetic and conversion in GoogleTest's expanded macros took a third of each
# test source's compile, and what they would check is the tests' own bookkeeping. The
# libraries and programs under test keep both sanitizers at -O1, and the test programs link
# both runtimes. Failures still report file and line.
# A build folder for debugging a test can set its own (-DCVD_TEST_SOURCE_OPTIONS="-O0;-g").
if(NOT DEFINED CVD_TEST_SOURCE_OPTIONS)
  if(CVD_SANITIZE)
    set(CVD_TEST_SOURCE_OPTIONS -O0 -g1 -fno-sanitize=undefined)
  else()
    set(CVD_TEST_SOURCE_OPTIONS -O0 -g1)
  endif()
endif()
