# Helpers that give every library, test, benchmark and fuzz target the same flags and layout.

set(ZQ_WARNINGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast)
# GCC's -Wshadow also reports a lambda's parameter or local that shadows a local the lambda does not capture, and a
# constructor's parameter that shadows a member; clang's -Wshadow reports neither, its -Wshadow-all both (and a
# member that shadows one of a base class). With it a clang build fails on most of what GCC's would; a local over a
# member of a base class GCC alone reports (scripts/gcc-warnings.sh has GCC check every file in CI).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    list(APPEND ZQ_WARNINGS -Wshadow-all)
endif()
# GCC 12 warns of overlapping copies inside libstdc++'s own "literal + std::string" when optimising (GCC bug
# 105651, fixed in GCC 13): the warning is the compiler's fault, so it is off for that compiler alone.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND ZQ_WARNINGS -Wno-restrict)
endif()

# Sanitizer reports read best with debug information; a build that only looks for races can do without it. A
# report needs only files and lines: -gline-tables-only gives those and compiles about a quarter faster than -g, for
# builds that nobody steps through in a debugger (CI's).
option(ZQ_SANITIZE_DEBUG_INFO "Compile sanitized builds with debug information" ON)
set(ZQ_DEBUG_INFO_FLAG "-g" CACHE STRING "The debug information flag of sanitized and fuzzer builds")
if(ZQ_SANITIZE)
    if(ZQ_SANITIZE_DEBUG_INFO)
        add_compile_options(-fsanitize=${ZQ_SANITIZE} -fno-omit-frame-pointer ${ZQ_DEBUG_INFO_FLAG})
    else()
        add_compile_options(-fsanitize=${ZQ_SANITIZE} -fno-omit-frame-pointer)
    endif()
    add_link_options(-fsanitize=${ZQ_SANITIZE})
    if(ZQ_SANITIZE MATCHES "undefined")
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
    # Clang links its thread sanitizer's runtime whole, operator new included, which the programs that count
    # allocations (tests/support/AllocationCounter.cpp) replace as well: the runtime's copy is kept, so those
    # counts read 0 in such a build.
    if(ZQ_SANITIZE MATCHES "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        add_link_options(-Wl,--allow-multiple-definition)
    endif()
endif()
if(ZQ_BUILD_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer ${ZQ_DEBUG_INFO_FLAG})
    add_link_options(-fsanitize=address,undefined)
endif()

# Whether the build's programs check for leaks at exit (the address sanitizer's builds and the fuzzer's).
if(ZQ_SANITIZE MATCHES "address|leak" OR ZQ_BUILD_FUZZ)
    set(ZQ_LEAK_CHECKED ON)
else()
    set(ZQ_LEAK_CHECKED OFF)
endif()

# In a leak-checked build every program keeps the shared libraries it loads until it ends (cmake/KeepLibrariesLoaded.cpp
# says why). Called once every program is defined; a program with the property ZQ_UNLOADS_LIBRARIES set goes without,
# as the test of the leak check needs one.
function(zq_keep_libraries_loaded)
    if(NOT ZQ_LEAK_CHECKED)
        return()
    endif()
    add_library(zq_keep_libraries_loaded OBJECT ${PROJECT_SOURCE_DIR}/cmake/KeepLibrariesLoaded.cpp)
    zq_target_flags(zq_keep_libraries_loaded)
    zq_no_fuzzer_coverage(zq_keep_libraries_loaded)
    set(folders ${PROJECT_SOURCE_DIR})
    while(folders)
        list(POP_FRONT folders folder)
        get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            get_target_property(unloads ${target} ZQ_UNLOADS_LIBRARIES)
            if(type STREQUAL "EXECUTABLE" AND NOT unloads)
                target_sources(${target} PRIVATE $<TARGET_OBJECTS:zq_keep_libraries_loaded>)
            endif()
        endforeach()
        get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${subfolders})
    endwhile()
endfunction()

# The fuzzer's coverage hooks guide it through the code under test; in the tests' and benchmarks' own code they
# only cost, about a fifth of a test file's compile.
function(zq_no_fuzzer_coverage target)
    if(ZQ_BUILD_FUZZ)
        target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
    endif()
endfunction()

function(zq_target_flags target)
    target_compile_options(${target} PRIVATE ${ZQ_WARNINGS})
    if(ZQ_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# zq_add_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# Builds the static library zq_<name> with the alias zq::<name>; headers are included from the repository root
# ("core/BinaryReader.hpp").
function(zq_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(zq_${name} STATIC ${ARG_SOURCES})
    add_library(zq::${name} ALIAS zq_${name})
    target_include_directories(zq_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(zq_${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    zq_target_flags(zq_${name})
    zq_std_precompiled_headers(zq_${name})
    zq_compile_together(zq_${name})
endfunction()

# Compiles a target's files together, all in one, with ZQ_UNITY_LIBRARIES.
function(zq_compile_together target)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${ZQ_UNITY_LIBRARIES} UNITY_BUILD_BATCH_SIZE 0)
    # GCC takes the files a batch includes for headers, and warns of a class whose member's type is local to the file
    # as it would in a header, where every file that includes it would see another type.
    if(ZQ_UNITY_LIBRARIES AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()

# Compiling a library's files together, all in one, parses the headers they share and generates the inline code they
# share once: in batches of eight, the thread-sanitizer build took two fifths more. The files then share one scope,
# so names a file keeps to itself (in its unnamed namespace) must differ between the files of a library. The
# project's scripts build with it (the tests' builds and the demo's release build); a build without it compiles a
# file at a time, and shows a file that does not include what it uses.
option(ZQ_UNITY_LIBRARIES "Compile each library's files together" OFF)

# Parsing the standard headers is about a third of what a library file costs to compile; with the option on, each
# library parses them once. GCC builds go without it: GCC 12 then reports false overflows in libstdc++'s string code.
option(ZQ_PRECOMPILED_HEADERS "Libraries compile against precompiled standard headers" OFF)

function(zq_std_precompiled_headers target)
    if(ZQ_PRECOMPILED_HEADERS)
        target_precompile_headers(${target} PRIVATE <algorithm> <array> <cmath> <cstddef> <cstdint> <filesystem>
                                  <functional> <memory> <optional> <random> <span> <string> <string_view> <utility>
                                  <vector>)
    endif()
endfunction()

# The one precompiled GoogleTest header that every test program shares (same flags and definitions as the tests;
# definitions a test adds of its own do not touch GoogleTest).
function(zq_test_precompiled_headers)
    zq_precompiled_header_target(zq_test_pch zq_test_target_flags
                                 "GTest::gtest;GTest::gmock;<gtest/gtest.h>;<gmock/gmock.h>")
endfunction()

# Where the build writes the demo Data folder that the tests copy and the scene fuzz targets read.
set(ZQ_TEST_DEMO_DATA ${CMAKE_BINARY_DIR}/test-demo-data)

# The target zq_test_demo_data, which writes that folder (tests/support/DemoDataCopy.hpp) once per build: writing
# it costs seconds under the sanitizers, and some thirty test programs and the scene fuzz targets need it, several
# of them more than once. Made by the first of the tests and the fuzz targets to ask for it.
function(zq_demo_data_target)
    if(TARGET zq_test_demo_data)
        return()
    endif()
    add_executable(zq_test_demo_data_writer ${PROJECT_SOURCE_DIR}/tests/support/WriteDemoData.cpp)
    target_link_libraries(zq_test_demo_data_writer PRIVATE zq::demodata)
    zq_target_flags(zq_test_demo_data_writer)
    add_custom_command(
        OUTPUT ${ZQ_TEST_DEMO_DATA}/written
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZQ_TEST_DEMO_DATA}/Data
        COMMAND zq_test_demo_data_writer ${ZQ_TEST_DEMO_DATA}/Data
        COMMAND ${CMAKE_COMMAND} -E touch ${ZQ_TEST_DEMO_DATA}/written
        DEPENDS zq_test_demo_data_writer
        COMMENT "Writing the tests' demo Data folder")
    add_custom_target(zq_test_demo_data ALL DEPENDS ${ZQ_TEST_DEMO_DATA}/written)
endfunction()

# What every compiled test source gets: the flags, the repository root as include folder, the test definitions,
# and no optimisation. A test's own code is calls and checks; under the sanitizers the optimiser spends far more
# time on it than it ever runs, while the libraries under test keep the build's optimisation level.
function(zq_test_target_flags target)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${target} PRIVATE ZQ_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output"
                                                 ZQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                                 ZQ_TEST_DEMO_DATA="${ZQ_TEST_DEMO_DATA}")
    target_compile_options(${target} PRIVATE -O0)
    zq_no_fuzzer_coverage(${target})
    zq_target_flags(${target})
endfunction()

# A source that several test programs list (a support file, a folder's fixture) is compiled once: on its second
# use it moves into an object library that both programs, and every later one, link in its place. It is compiled
# with the common test flags; definitions a program adds of its own reach only the program's own sources.
function(zq_share_test_source test source libraries)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE path)
    string(MD5 key "${path}")
    cmake_path(GET path STEM stem)
    string(SUBSTRING ${key} 0 6 tag)
    set(objects zq_shared_${stem}_${tag})
    get_property(first GLOBAL PROPERTY ZQ_TEST_SOURCE_${key})
    if(NOT first)
        set_property(GLOBAL PROPERTY ZQ_TEST_SOURCE_${key} "${test}|${source}")
        return()
    endif()
    if(NOT TARGET ${objects})
        add_library(${objects} OBJECT ${path})
        target_link_libraries(${objects} PRIVATE ${libraries} GTest::gtest GTest::gmock)
        target_precompile_headers(${objects} REUSE_FROM zq_test_pch)
        zq_test_target_flags(${objects})
        string(REPLACE "|" ";" first "${first}")
        list(GET first 0 firstTest)
        list(GET first 1 firstSource)
        zq_link_test_objects(${firstTest} ${firstSource} ${objects})
    endif()
    zq_link_test_objects(${test} ${source} ${objects})
endfunction()

function(zq_link_test_objects test source objects)
    get_target_property(sources ${test} SOURCES)
    list(REMOVE_ITEM sources ${source})
    set_property(TARGET ${test} PROPERTY SOURCES ${sources})
    target_link_libraries(${test} PRIVATE ${objects})
endfunction()

# Compiling a program's test files together (in batches of eight) generates the code of the fixtures and of
# GoogleTest's templates they share once per batch: CI's build of a multi-file program takes about half the time.
# The files then share one scope, so names a file keeps to itself (in its unnamed namespace) must differ between
# the files of a program.
option(ZQ_UNITY_TESTS "Compile each test program's files together" OFF)
option(ZQ_TESTS_PER_CASE "Register every test case as a ctest test of its own (a process each)" OFF)

# zq_add_test(<name> SOURCES ... LIBS ... [LABELS ...] [TIMEOUT seconds] [FIXTURE header])
# One GoogleTest executable per group of tests; each is a ctest test whose time-out is eight times the per-case
# TIMEOUT (at least 900 s), or with ZQ_TESTS_PER_CASE every test case is a ctest test with TIMEOUT.
# Tests labelled "threaded" are also run under ThreadSanitizer. The programs that name one FIXTURE header (from the
# repository root) share its precompiled form with GoogleTest's, made with the first such program's LIBS.
function(zq_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT;FIXTURE" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES UNITY_BUILD ${ZQ_UNITY_TESTS})
    # As for the libraries (zq_compile_together): GCC takes a batch's files for headers.
    if(ZQ_UNITY_TESTS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    # GoogleTest's headers are most of what a test file costs to parse: they are compiled once for every test.
    if(ARG_FIXTURE)
        cmake_path(GET ARG_FIXTURE STEM stem)
        set(shared "GTest::gtest;GTest::gmock;${ARG_LIBS};<gtest/gtest.h>;<gmock/gmock.h>;<${ARG_FIXTURE}>")
        zq_precompiled_header_target(zq_test_pch_${stem} zq_test_target_flags "${shared}")
        target_precompile_headers(${name} REUSE_FROM zq_test_pch_${stem})
    else()
        zq_test_precompiled_headers()
        target_precompile_headers(${name} REUSE_FROM zq_test_pch)
    endif()
    zq_test_target_flags(${name})
    foreach(source IN LISTS ARG_SOURCES)
        zq_share_test_source(${name} ${source} "${ARG_LIBS}")
    endforeach()
    set(labels ${ARG_LABELS})
    if(NOT labels)
        set(labels unit)
    endif()
    # A program over the demo data may copy the folder the build writes once (tests/support/DemoDataCopy.hpp).
    if("zq::demodata" IN_LIST ARG_LIBS)
        add_dependencies(${name} zq_test_demo_data)
    endif()
    if(ZQ_TESTS_PER_CASE)
        gtest_discover_tests(${name}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${labels}")
    else()
        # Under the sanitizers and the software GL driver most of a short test's cost is starting its process and
        # the driver, so a program runs all its cases in one process; its time-out covers them all.
        math(EXPR program_timeout "${ARG_TIMEOUT} * 8")
        if(program_timeout LESS 900)
            set(program_timeout 900)
        endif()
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES TIMEOUT ${program_timeout} LABELS "${labels}")
    endif()
    set_property(GLOBAL APPEND PROPERTY ZQ_ALL_TESTS ${name})
    if("threaded" IN_LIST labels)
        set_property(GLOBAL APPEND PROPERTY ZQ_THREADED_TESTS ${name})
    endif()
endfunction()

function(zq_finish_test_groups)
    get_property(all GLOBAL PROPERTY ZQ_ALL_TESTS)
    get_property(threaded GLOBAL PROPERTY ZQ_THREADED_TESTS)
    add_custom_target(all_tests)
    add_custom_target(threaded_tests)
    if(all)
        add_dependencies(all_tests ${all})
    endif()
    if(threaded)
        add_dependencies(threaded_tests ${threaded})
    endif()
endfunction()

# zq_precompiled_header_target(<header target> <flags function> "<libraries and headers>"): the target that carries
# a precompiled header which programs share (REUSE_FROM), made on first use. It compiles the standard headers most
# files include and the given ones, against the given libraries, with the same flags function as the programs.
function(zq_precompiled_header_target pch flags extra)
    if(TARGET ${pch})
        return()
    endif()
    set(source ${CMAKE_BINARY_DIR}/${pch}.cpp)
    if(NOT EXISTS ${source})
        file(WRITE ${source} "// Carries a shared precompiled header.\n")
    endif()
    set(libraries ${extra})
    list(FILTER libraries EXCLUDE REGEX "^<")
    set(headers ${extra})
    list(FILTER headers INCLUDE REGEX "^<")
    add_library(${pch} STATIC ${source})
    target_link_libraries(${pch} PRIVATE ${libraries})
    target_precompile_headers(${pch} PRIVATE ${headers} <algorithm> <array> <cmath> <cstddef> <cstdint> <cstring>
                              <filesystem> <functional> <memory> <optional> <span> <string> <string_view> <utility>
                              <vector>)
    cmake_language(CALL ${flags} ${pch})
endfunction()

# With ZQ_PRECOMPILED_HEADERS, the benchmarks share one precompiled header, and so do the fuzz targets: each is
# one file, which would otherwise parse the standard headers on its own.
function(zq_shared_precompiled_headers target pch flags extra)
    if(ZQ_PRECOMPILED_HEADERS)
        zq_precompiled_header_target(${pch} ${flags} "${extra}")
        target_precompile_headers(${target} REUSE_FROM ${pch})
    endif()
endfunction()

# A fuzz target's own code only feeds the input to the code under test, which keeps the build's optimisation.
function(zq_fuzz_flags target)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(${target} PRIVATE -O0)
    zq_target_flags(${target})
endfunction()

# Code that only drives and checks, as a test's does: a benchmark, which a sanitized build runs once to see that it
# works, never for its figures, and the demo driver. There it is not worth the optimiser's time (two fifths of its
# compile), nor the fuzzer's coverage hooks.
function(zq_checking_code_flags target)
    if(ZQ_SANITIZE OR ZQ_BUILD_FUZZ)
        target_compile_options(${target} PRIVATE -O0)
    endif()
    zq_no_fuzzer_coverage(${target})
endfunction()

function(zq_bench_flags target)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    zq_checking_code_flags(${target})
    zq_target_flags(${target})
endfunction()

# zq_add_fuzz(<name> SOURCES ... LIBS ... [DEMO_DATA]): a libFuzzer target, built only with ZQ_BUILD_FUZZ (clang).
# With DEMO_DATA it reads the demo Data folder the build writes (zq_demo_data_target), which it then depends on.
function(zq_add_fuzz name)
    cmake_parse_arguments(ARG "DEMO_DATA" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    zq_fuzz_flags(${name})
    zq_shared_precompiled_headers(${name} zq_fuzz_pch zq_fuzz_flags "")
    if(ARG_DEMO_DATA)
        zq_demo_data_target()
        add_dependencies(${name} zq_test_demo_data)
        target_compile_definitions(${name} PRIVATE ZQ_TEST_DEMO_DATA="${ZQ_TEST_DEMO_DATA}")
    endif()
    set_property(GLOBAL APPEND PROPERTY ZQ_FUZZ_TARGETS ${name})
endfunction()

function(zq_finish_fuzz_group)
    get_property(targets GLOBAL PROPERTY ZQ_FUZZ_TARGETS)
    add_custom_target(fuzz_all)
    if(targets)
        add_dependencies(fuzz_all ${targets})
    endif()
    string(REPLACE ";" "\n" lines "${targets}")
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${lines}\n")
endfunction()

# zq_add_bench(<name> SOURCES ... LIBS ...): a Google Benchmark program; CI runs each once as a smoke test.
function(zq_add_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    find_package(benchmark REQUIRED)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
    zq_bench_flags(${name})
    zq_shared_precompiled_headers(${name} zq_bench_pch zq_bench_flags "benchmark::benchmark;<benchmark/benchmark.h>")
    set_property(GLOBAL APPEND PROPERTY ZQ_BENCH_TARGETS ${name})
endfunction()
