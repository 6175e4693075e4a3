# Shared build helpers.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SYSTEMC REQUIRED IMPORTED_TARGET systemc)
find_package(GTest REQUIRED)
include(GoogleTest)

# All unit-test executables; the sanitizer build builds just this target.
add_custom_target(unit_tests)

# Test programs compile unoptimised (the code they test is in the libraries,
# optimised) and, in the fuzz tree, without coverage instrumentation: their
# translation units are most of the build, and these halve their compile time.
set(ZRK_TEST_COMPILE_OPTIONS -O0)
if(ZRK_FUZZ)
  list(APPEND ZRK_TEST_COMPILE_OPTIONS -fno-sanitize=fuzzer-no-link)
endif()

# Precompiled headers, each made once per tree by a host target and reused by
# others. Under clang, a user names the header with -include, which clang
# resolves to its precompiled form and ccache rebases to the build folder
# (CMake's own -Xclang pair keeps the folder's absolute path), and ccache hashes
# a checksum of what the precompiled form was made from (<pch>.sum) instead of
# the form's bytes, which hold the folder's path: the compiler cache then hits
# across clones in other folders, as it does for gcc's precompiled headers.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include <PCH_HEADER>)
endif()

# zrk_pch_host(HOST HEADER...): HOST precompiles HEADERs for zrk_reuse_pch.
function(zrk_pch_host host)
  target_precompile_headers(${host} PRIVATE ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  set(header ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${host}.dir/cmake_pch.hxx)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
  add_custom_command(OUTPUT ${header}.pch.sum
    COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_CXX_COMPILER} -DHEADER=${header} -DOUT=${header}.pch.sum
      -P ${PROJECT_SOURCE_DIR}/cmake/pch_checksum.cmake --
      ${flags} $<TARGET_PROPERTY:${host},COMPILE_OPTIONS> ${CMAKE_CXX17_STANDARD_COMPILE_OPTION}
    DEPENDS ${header}.pch ${PROJECT_SOURCE_DIR}/cmake/pch_checksum.cmake
    COMMAND_EXPAND_LISTS VERBATIM)
  add_custom_target(${host}_checksum DEPENDS ${header}.pch.sum)
endfunction()

# zrk_reuse_pch(TARGET HOST): TARGET's units start from HOST's precompiled headers.
function(zrk_reuse_pch target host)
  target_precompile_headers(${target} REUSE_FROM ${host})
  if(TARGET ${host}_checksum)
    add_dependencies(${target} ${host}_checksum)
  endif()
endfunction()

# GoogleTest and GoogleMock, precompiled once per tree by a host with the
# tests' own flags (an executable, like them) and reused by every test. Being
# first in every translation unit, they are also read before any test file's
# using-directive can make their own names ambiguous in a unity batch.
add_executable(zrk_test_pch_host cmake/test_pch_host.cpp)
target_link_libraries(zrk_test_pch_host PRIVATE GTest::gtest GTest::gmock)
target_compile_options(zrk_test_pch_host PRIVATE ${ZRK_TEST_COMPILE_OPTIONS})
zrk_pch_host(zrk_test_pch_host <gtest/gtest.h> <gmock/gmock.h>)

# The standard library headers that most of the libraries' translation units
# read (each of these by more than half of the program's 117 units), parsed
# once per tree by a host with the libraries' own flags and reused by every
# library: parsing them took a third of a second of CPU in every unit.
add_library(zrk_std_pch_host STATIC cmake/std_pch_host.cpp)
zrk_pch_host(zrk_std_pch_host
  <algorithm> <array> <atomic> <cstdint> <cstring> <deque> <functional> <limits> <list> <map> <memory>
  <mutex> <ostream> <set> <stdexcept> <string> <system_error> <tuple> <unordered_map> <utility> <vector>)

# zrk_use_std_pch(TARGET): TARGET's units start from the precompiled standard headers.
function(zrk_use_std_pch target)
  zrk_reuse_pch(${target} zrk_std_pch_host)
endfunction()

# All fuzz targets; the fuzz build builds just this target.
add_custom_target(fuzzers)

# zrk_pack_relocations(TARGET)
# Links TARGET with its relative relocations packed (DT_RELR): the loader then
# reads about 20 KB instead of 24 bytes for each of the ~95,000 pointers in
# vtables and tables, pages that stay resident for the process's life (2 MB of
# the program's, 1 MB of the processor-model library's). lld 14 cannot mark
# the output as glibc requires, so these two links use the GNU linker (about
# a second more each); a linker without the option links as before.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=bfd;LINKER:-z,pack-relative-relocs" ZRK_HAS_PACKED_RELOCATIONS)
function(zrk_pack_relocations target)
  if(ZRK_HAS_PACKED_RELOCATIONS)
    target_link_options(${target} PRIVATE -fuse-ld=bfd LINKER:-z,pack-relative-relocs)
    set_target_properties(${target} PROPERTIES ZRK_GNU_LINKER ON)
  endif()
endfunction()

# Libraries' unity batches of sixteen files, not CMake's eight: each batch
# parses its headers and compiles the inline and template code it uses once
# for all its files; the program's cold build takes 10% less CPU.
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)

# zrk_add_library(NAME LIBS ... [EXCLUDE dir...] [SEPARATE file...])
# A library made of every .cpp below the calling folder (minus EXCLUDE dirs),
# built as a unity build; SEPARATE files (relative to the folder) compile on
# their own, where a name of theirs clashes with another file's.
function(zrk_add_library name)
  cmake_parse_arguments(A "" "" "LIBS;EXCLUDE;SEPARATE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
  endforeach()
  add_library(${name} STATIC ${srcs})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
  set_source_files_properties(${A_SEPARATE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  zrk_use_std_pch(${name})
endfunction()

# Unit-test cases left out of the sanitizer tree: a second copy of the code in
# its own linker namespace (dlmopen) would bring a second sanitizer runtime,
# which cannot start. They run in the gcc tree.
set(ZRK_UNSANITIZABLE_TESTS "*ASecondCopyOfTheCode*")

# zrk_add_test(NAME SOURCES ... LIBS ... LABEL unit|sc|e2e [ALONE Suite.Case ...] [COST SECONDS]
#              [SEPARATE file...])
# A simulation program (sc, e2e) runs each case in its own process: SystemC
# elaborates once per process. A unit program is one test, all its cases in
# one process (starting a process per case costs more than most cases), but
# for its ALONE cases, which need a fresh process and run each on its own.
# COST, a unit program's usual run time in the sanitizer tree, makes a
# parallel ctest start the longest programs first even from a clean tree
# (which has no recorded costs), so that they do not run alone at the end.
# SEPARATE files, whose names clash with another file's of the program,
# share a second translation unit.
function(zrk_add_test name)
  cmake_parse_arguments(A "" "LABEL;COST" "SOURCES;LIBS;ALONE;SEPARATE" ${ARGN})
  if(NOT A_LABEL)
    set(A_LABEL unit)
  endif()
  # Simulation tests do not run under the sanitizers (SystemC's coroutine stacks).
  if((ZRK_SANITIZE OR ZRK_FUZZ) AND NOT A_LABEL STREQUAL "unit")
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock zrk_test_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ZRK_TEST_COMPILE_OPTIONS})
  zrk_reuse_pch(${name} zrk_test_pch_host)
  # All of a program's test files in one translation unit: they share the
  # parsing of their headers and the instantiation of GoogleTest's and the
  # libraries' templates, most of a test file's compile time (the 67 files of
  # test_bus take 15 s of CPU as one unit, 58 s in units of eight).
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  set_source_files_properties(${A_SOURCES} PROPERTIES UNITY_GROUP tests)
  set_source_files_properties(${A_SEPARATE} PROPERTIES UNITY_GROUP apart)
  if(NOT A_LABEL STREQUAL "unit")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}." NO_PRETTY_VALUES
      PROPERTIES LABELS ${A_LABEL} TIMEOUT 120
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    return()
  endif()
  add_dependencies(unit_tests ${name})
  set(left_out ${A_ALONE})
  if(ZRK_SANITIZE)
    list(APPEND left_out ${ZRK_UNSANITIZABLE_TESTS})
  endif()
  set(filter "")
  if(left_out)
    list(JOIN left_out ":" negative)
    set(filter "--gtest_filter=-${negative}")
  endif()
  zrk_add_gtest_run(${name} ${name} ${filter})
  if(A_COST)
    set_tests_properties(${name} PROPERTIES COST ${A_COST})
  endif()
  foreach(case IN LISTS A_ALONE)
    zrk_add_gtest_run(${name}.${case} ${name} --gtest_filter=${case})
  endforeach()
endfunction()

# One CTest test running a GoogleTest program; a run that selects no case fails
# (a renamed ALONE case must not pass unseen).
function(zrk_add_gtest_run test program)
  add_test(NAME ${test} COMMAND ${program} ${ARGN} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${test} PROPERTIES LABELS unit TIMEOUT 600
    FAIL_REGULAR_EXPRESSION "\\[==========\\] 0 tests from")
endfunction()

# zrk_add_fuzzer(NAME SOURCES ... LIBS ... [CORPUS dir])
# Built only with ZRK_FUZZ; the executables land in <build>/fuzzers and the
# corpus folder (regression inputs) is recorded beside them.
function(zrk_add_fuzzer name)
  if(NOT ZRK_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzzers)
  add_dependencies(fuzzers ${name})
  if(A_CORPUS)
    file(WRITE ${PROJECT_BINARY_DIR}/fuzzers/${name}.corpus ${A_CORPUS})
  endif()
endfunction()

# zrk_add_bench(AREA SOURCES ... LIBS ...) -> executable bench_<area>
function(zrk_add_bench area)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(bench_${area} ${A_SOURCES})
  target_link_libraries(bench_${area} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(bench_${area} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(bench_${area} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()
