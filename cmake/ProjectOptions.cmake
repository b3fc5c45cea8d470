# Compiler flags shared by every target, and the helpers that test, fuzz and bench directories use.

add_compile_options(-Wall -Wextra)
if(FG_WERROR)
  add_compile_options(-Werror)
endif()

if(FG_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(FG_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "FG_FUZZ needs clang++ (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# A CGI program is started once per request, so its start-up is its cost (docs/performance.md).
option(FG_STATIC_CXX_RUNTIME "Link formgate and its modules with the C++ runtime inside them" ON)

# fg_lean_startup(target): links the C++ runtime into the program or module (no libstdc++ and
# libgcc_s to map and relocate at every start; glibc stays shared, so modules can be opened),
# drops libraries nothing calls into, and lets the linker optimise the symbol hash tables.
function(fg_lean_startup target)
  if(FG_STATIC_CXX_RUNTIME)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  target_link_options(${target} PRIVATE -Wl,-O1 -Wl,--as-needed -Wl,--hash-style=gnu)
endfunction()

# fg_add_module(name SOURCES a.cpp ... LIBS lib ... [TEST_ONLY])
# A module that formgate opens on first use (platform/loadable_module.h): `name.so` in the bin
# directory, next to formgate, and installed next to it; with TEST_ONLY in the tests' directory and
# not installed. Only its entry is exported; the C++ runtime and static libraries stay inside it.
function(fg_add_module name)
  cmake_parse_arguments(ARG "TEST_ONLY" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set(directory ${CMAKE_BINARY_DIR}/bin)
  if(ARG_TEST_ONLY)
    set(directory ${CMAKE_BINARY_DIR}/tests)
  else()
    set_property(GLOBAL APPEND PROPERTY FG_MODULES ${name})
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${directory}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
  if(NOT FG_SANITIZE)  # the sanitizers' runtime is the program's, so a module leaves it undefined
    target_link_options(${name} PRIVATE -Wl,-z,defs)
  endif()
  fg_lean_startup(${name})
endfunction()

# Adds every immediate sub-directory of the current source directory that has a CMakeLists.txt.
macro(fg_add_subdirectories)
  file(GLOB _fg_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _fg_children)
  foreach(_fg_child ${_fg_children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_fg_child}/CMakeLists.txt)
      add_subdirectory(${_fg_child})
    endif()
  endforeach()
endmacro()

# fg_add_gtest(name SOURCES a.cpp ... LIBS lib ... [TIMEOUT seconds])
# One GoogleTest executable, registered with CTest test by test.
function(fg_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    FG_BIN_DIR="${CMAKE_BINARY_DIR}/bin" FG_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# fg_add_fuzzer(name SOURCES a.cpp ... LIBS lib ... [SECONDS n])
# With FG_FUZZ a libFuzzer binary that CTest runs for a few seconds; otherwise a plain program
# that replays the files named on its command line, so the target always compiles.
function(fg_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 20)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(FG_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(corpus ${CMAKE_BINARY_DIR}/fuzz/${name}.corpus)
    file(MAKE_DIRECTORY ${corpus})
    set(seeds)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
      set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
    endif()
    add_test(NAME fuzz.${name}
      COMMAND ${name} -max_total_time=${ARG_SECONDS} -timeout=10 -rss_limit_mb=2048
              -print_final_stats=0 ${corpus} ${seeds})
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 300)
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
  endif()
endfunction()
