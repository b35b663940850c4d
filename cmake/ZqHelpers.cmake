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

# zq_test_source(<source> [LIBS ...]): a source that several test programs list (a support file, a folder's fixture)
# is compiled once, into an object library that links only the libraries its own code needs (LIBS): a program that
# lists the source links that library in its place, and so nothing above its own layer through it. Declared before
# the first program that lists it; a source two programs list without a declaration stops the configure. It is
# compiled with the common test flags; definitions a program adds of its own reach only the program's own sources.
function(zq_test_source source)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    zq_test_source_key(${source} key path)
    cmake_path(GET path STEM stem)
    string(SUBSTRING ${key} 0 6 tag)
    set(objects zq_shared_${stem}_${tag})
    add_library(${objects} OBJECT ${path})
    target_link_libraries(${objects} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
    zq_test_precompiled_headers()
    target_precompile_headers(${objects} REUSE_FROM zq_test_pch)
    zq_test_target_flags(${objects})
    set_property(GLOBAL PROPERTY ZQ_TEST_SOURCE_${key} ${objects})
endfunction()

function(zq_test_source_key source key_out path_out)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE path)
    string(MD5 key "${path}")
    set(${key_out} ${key} PARENT_SCOPE)
    set(${path_out} ${path} PARENT_SCOPE)
endfunction()

# A source of a test program that zq_test_source declared is taken out of the program, which links its object
# library instead.
function(zq_share_test_source test source)
    zq_test_source_key(${source} key path)
    get_property(objects GLOBAL PROPERTY ZQ_TEST_SOURCE_${key})
    if(objects)
        get_target_property(sources ${test} SOURCES)
        list(REMOVE_ITEM sources ${source})
        set_property(TARGET ${test} PROPERTY SOURCES ${sources})
        target_link_libraries(${test} PRIVATE ${objects})
        return()
    endif()
    get_property(first GLOBAL PROPERTY ZQ_TEST_SOURCE_USER_${key})
    if(first)
        message(FATAL_ERROR "${path} is listed by the test programs ${first} and ${test}: declare it once with "
                            "zq_test_source(<source> LIBS <what its own code links>) before the first of them")
    endif()
    set_property(GLOBAL PROPERTY ZQ_TEST_SOURCE_USER_${key} ${test})
endfunction()

# Compiling a program's test files together (in batches of eight) generates the code of the fixtures and of
# GoogleTest's templates they share once per batch: CI's build of a multi-file program takes about half the time.
# The files then share one scope, so names a file keeps to itself (in its unnamed namespace) must differ between
# the files of a program.
option(ZQ_UNITY_TESTS "Compile each test program's files together" OFF)
option(ZQ_TESTS_PER_CASE "Register every test case as a ctest test of its own (a process each)" OFF)

# zq_add_test(<name> SOURCES ... LIBS ... [LABELS ...] [TIMEOUT seconds] [FIXTURE header] [LAYER folder])
# One GoogleTest executable per group of tests; each is a ctest test whose time-out is eight times the per-case
# TIMEOUT (at least 900 s), or with ZQ_TESTS_PER_CASE every test case is a ctest test with TIMEOUT.
# Tests labelled "threaded" are also run under ThreadSanitizer. The programs that name one FIXTURE header (from the
# repository root) share its precompiled form with GoogleTest's, made with the first such program's LIBS.
# A program links no library above the layer of its folder (zq_check_test_layers); one that runs its folder's code
# inside a higher one (a real application) names that folder as its LAYER.
function(zq_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT;FIXTURE;LAYER" "SOURCES;LIBS;LABELS" ${ARGN})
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
        zq_share_test_source(${name} ${source})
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
    if(ARG_LAYER)
        set_target_properties(${name} PROPERTIES ZQ_TEST_LAYER ${ARG_LAYER})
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
    zq_check_test_layers("${all}")
endfunction()

# The folder of ZQ_SOURCE_FOLDERS that holds a path under the repository root (the longest that does: graphics/gpu
# before graphics), or "" for none.
function(zq_layer_of path out)
    set(found "")
    foreach(folder IN LISTS ZQ_SOURCE_FOLDERS)
        string(LENGTH "${found}" found_length)
        string(LENGTH "${folder}" length)
        if((path STREQUAL folder OR path MATCHES "^${folder}/") AND length GREATER found_length)
            set(found ${folder})
        endif()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Every test program links only libraries of its own layer and those below it (ZQ_SOURCE_FOLDERS, bottom to top),
# the libraries its kit and its shared sources bring included: a program of tests/<folder> then fails to link when
# that folder's code reaches one above it, and building it builds nothing above it. The kit's own libraries (tools/)
# serve every layer and are not held to one; what they link is. Stops the configure with each program that links
# above its layer and the chain of links that brings the library in.
function(zq_check_test_layers tests)
    set(failures "")
    foreach(test IN LISTS tests)
        get_target_property(layer ${test} ZQ_TEST_LAYER)
        if(NOT layer)
            get_target_property(folder ${test} SOURCE_DIR)
            cmake_path(RELATIVE_PATH folder BASE_DIRECTORY ${PROJECT_SOURCE_DIR}/tests)
            zq_layer_of(${folder} layer)
        endif()
        if(layer IN_LIST ZQ_SOURCE_FOLDERS)
            zq_check_test_links(${test} ${layer} failures)
        endif()
    endforeach()
    if(failures)
        list(JOIN failures "\n  " lines)
        message(FATAL_ERROR "Test programs link libraries above their layer (ZQ_SOURCE_FOLDERS, bottom to top); link "
                            "what the tests' own code needs, or name the program's LAYER:\n  ${lines}")
    endif()
endfunction()

# Walks one program's links breadth first through the link interfaces, as the link itself goes (a static or object
# library's private links reach the program as $<LINK_ONLY:...>); each library keeps the one that brought it in
# (parent_<id>) for the report. Appends a line to the list <out> for each library above <layer>.
function(zq_check_test_links test layer out)
    list(FIND ZQ_SOURCE_FOLDERS ${layer} top)
    get_target_property(queue ${test} LINK_LIBRARIES)
    set(found "")
    set(above "")
    foreach(item IN LISTS queue)
        string(MAKE_C_IDENTIFIER "${item}" id)
        set(parent_${id} ${test})
    endforeach()
    set(seen "")
    while(queue)
        list(POP_FRONT queue item)
        string(MAKE_C_IDENTIFIER "${item}" id)
        set(from ${parent_${id}})
        if(item MATCHES "^\\$<LINK_ONLY:(.*)>$")
            set(item ${CMAKE_MATCH_1})
        endif()
        if(NOT TARGET "${item}")
            continue()
        endif()
        get_target_property(real ${item} ALIASED_TARGET)
        if(real)
            set(item ${real})
        endif()
        get_target_property(imported ${item} IMPORTED)
        if(imported OR item IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${item})
        string(MAKE_C_IDENTIFIER "${item}" id)
        set(parent_${id} ${from})
        get_target_property(source ${item} SOURCE_DIR)
        cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
        zq_layer_of(${source} library_layer)
        list(FIND ZQ_SOURCE_FOLDERS "${library_layer}" index)
        # A library that one above the layer brings in is not reported on its own.
        if(index GREATER top AND NOT library_layer STREQUAL "tools")
            list(APPEND above ${item})
        endif()
        if(item IN_LIST above AND NOT from IN_LIST above)
            set(chain ${item})
            set(link ${from})
            while(NOT link STREQUAL test)
                string(PREPEND chain "${link} -> ")
                string(MAKE_C_IDENTIFIER "${link}" id)
                set(link ${parent_${id}})
            endwhile()
            list(APPEND found "${test} (layer ${layer}) links ${item} of ${library_layer}/: ${test} -> ${chain}")
        endif()
        get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
        if(links)
            foreach(link IN LISTS links)
                string(MAKE_C_IDENTIFIER "${link}" id)
                if(NOT DEFINED parent_${id})
                    set(parent_${id} ${item})
                endif()
            endforeach()
            list(APPEND queue ${links})
        endif()
    endwhile()
    set(${out} ${${out}} ${found} PARENT_SCOPE)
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
