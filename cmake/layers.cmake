# One static library per layer folder under src/, and one GoogleTest binary per folder under tests/.
# Sources are globbed so that adding a file needs no edit here.
if(NORVE_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

set(NORVE_LAYERS "" CACHE INTERNAL "")

# The standard headers most sources include, parsed once per build instead of once per source.
# Every library shares one precompiled header and every test binary another (with GoogleTest), so
# each is compiled once; a source still includes what it uses, the header only saves the parse.
set(NORVE_PCH_HEADERS <algorithm> <array> <cmath> <cstddef> <cstdint> <expected> <limits> <map>
    <optional> <set> <span> <string> <string_view> <utility> <variant> <vector>)
set(NORVE_PCH_LIBRARY "" CACHE INTERNAL "")
set(NORVE_PCH_TESTS "" CACHE INTERNAL "")

# Gives `target` the shared precompiled header named by the cache variable `slot`: the first
# target to ask compiles it, later ones reuse it.
function(norve_precompile target slot)
  if(NOT NORVE_PCH)
    return()
  endif()
  if(${slot})
    target_precompile_headers(${target} REUSE_FROM ${${slot}})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
    set(${slot} ${target} CACHE INTERNAL "")
  endif()
endfunction()

# Test sources wrap their file-scope names in `namespace NORVE_TEST_NAMESPACE { ... }`: anonymous
# when each source is its own translation unit, and a name unique to the source when the sources
# of a test binary are compiled in batches, so that two sources of one batch may both define a
# `kTol` or a `box()`.
# `ALONE` keeps a binary's sources apart even so.
function(norve_test_batches target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ALONE" "" "")
  if(NORVE_UNITY_TESTS AND NOT arg_ALONE)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${NORVE_UNITY_BATCH}
                          UNITY_BUILD_UNIQUE_ID NORVE_TEST_NAMESPACE)
  else()
    target_compile_definitions(${target} PRIVATE NORVE_TEST_NAMESPACE=)
  endif()
endfunction()

# ctest runs each GoogleTest case as a process of its own, or, with NORVE_TEST_SHARDS above 0, each
# test binary as that many processes, each running its share of the cases (GoogleTest's sharding).
# An instrumented process takes about 0.3 s to start and end (the sanitizers' set-up and the leak
# check), which over two thousand cases cost more than the cases, so instrumented builds shard.
if(NORVE_FUZZ OR NORVE_SANITIZE)
  set(norve_default_shards 4)
else()
  set(norve_default_shards 0)
endif()
set(NORVE_TEST_SHARDS ${norve_default_shards} CACHE STRING "Processes per test binary under ctest (0: one per case)")

function(norve_add_tests target)
  if(NORVE_TEST_SHARDS GREATER 0)
    math(EXPR last "${NORVE_TEST_SHARDS} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${target}.shard${i} COMMAND ${target})
      set_tests_properties(${target}.shard${i} PROPERTIES
                           ENVIRONMENT "GTEST_TOTAL_SHARDS=${NORVE_TEST_SHARDS};GTEST_SHARD_INDEX=${i}")
    endforeach()
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# norve_layer(name dep... [TESTS_ALSO layer...]): the layers after TESTS_ALSO are linked into the
# layer's tests only (a suite may build its inputs with a layer beside its own).
function(norve_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "TESTS_ALSO")
  set(deps ${arg_UNPARSED_ARGUMENTS})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  set(linked "")
  foreach(dep IN LISTS deps)
    if(TARGET norve_${dep})
      list(APPEND linked norve_${dep})
    endif()
  endforeach()
  if(srcs)
    add_library(norve_${name} STATIC ${srcs})
    target_include_directories(norve_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(norve_${name} PUBLIC ${linked})
    set(NORVE_LAYERS ${NORVE_LAYERS} norve_${name} CACHE INTERNAL "")
    norve_precompile(norve_${name} NORVE_PCH_LIBRARY ${NORVE_PCH_HEADERS})
    if(NORVE_UNITY_LIBRARIES)
      set_target_properties(norve_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${NORVE_UNITY_BATCH})
    endif()
    set(under norve_${name})
  else()
    set(under ${linked})
  endif()
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  if(tests AND NORVE_TESTS)
    add_executable(norve_${name}_tests ${tests})
    norve_test_batches(norve_${name}_tests)
    target_include_directories(norve_${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    set(also "")
    foreach(dep IN LISTS arg_TESTS_ALSO)
      if(TARGET norve_${dep})
        list(APPEND also norve_${dep})
      endif()
    endforeach()
    target_link_libraries(norve_${name}_tests PRIVATE ${under} ${also} GTest::gtest GTest::gtest_main)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # Tests are compiled about 40% faster at -Og than at the libraries' -O2, and run in seconds;
      # the code they test keeps its own level.
      target_compile_options(norve_${name}_tests PRIVATE -Og)
    elseif(NORVE_FUZZ OR NORVE_SANITIZE)
      # Clang spends three quarters of an instrumented test batch at -O1 in the optimiser and code
      # generation, and a third of the time at -O0; the libraries the tests call stay at -O1.
      target_compile_options(norve_${name}_tests PRIVATE -O0)
    endif()
    norve_precompile(norve_${name}_tests NORVE_PCH_TESTS ${NORVE_PCH_HEADERS} <gtest/gtest.h>)
    norve_add_tests(norve_${name}_tests)
  endif()
endfunction()
