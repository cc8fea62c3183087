# Shared settings for every target, and helpers that give each subsystem
# folder the same shape: the folder's CMakeLists.txt lists its library's
# sources; <dir>/tests/*_test.cc are its unit tests (one binary),
# <dir>/tests/e2e/*_test.cc its end-to-end tests (one binary, run against the
# real tabrin in a pseudo-terminal) and <dir>/tests/fuzz/*_fuzz.cc its
# libFuzzer targets.
#
# The layers are kept by the build: no target has the source tree on its
# include path. A library exposes its own folder only, through a link in the
# build tree (include/<library>/<folder> -> <folder>), so `#include
# "screen/console.h"` works where the screen library is linked, directly or
# through a library that depends on it, and nowhere else. An include that
# runs the wrong way (screen or data reaching up, data reaching sideways into
# screen) fails to compile.
#
# Platform files are chosen in each folder's list with if(WIN32). In the
# Windows build (cmake/mingw-w64.cmake) the unit tests and the fuzz targets
# run under Wine, the toolchain's emulator; its end-to-end tests are the
# native ones, run a second time against tabrin.exe.

function(tabrin_set_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(WIN32)
    # <windows.h> without its min and max macros, which would otherwise
    # break std::min and std::max in whatever file includes it.
    target_compile_definitions(${target} PRIVATE NOMINMAX)
  endif()
  # GCC 12 at -O2 reports -Wrestrict on plain `"text" + std::string` inside
  # libstdc++'s own char_traits (a known false positive of that release).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(TABRIN_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                           -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(TABRIN_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer -g)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
  if(TABRIN_FUZZ)
    # The fuzz targets need coverage feedback and sanitizer checks inside
    # the libraries they call, not only in their own source file.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                           -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# The include folder that exposes this source folder's headers to
# <target>: include/<target>/<folder name> in the build tree. Without
# HEADERS the whole folder is one link; with HEADERS (for folders that hold
# more than one library) only those files are linked.
function(tabrin_include_dir target scope)
  cmake_parse_arguments(ARG "" "" "HEADERS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${root})
  if(ARG_HEADERS)
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header ${ARG_HEADERS})
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endforeach()
  else()
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# tabrin_library(<name> SOURCES <files...> [DEPS <libs...>] [HEADERS <h...>]):
# a static library of the listed sources of this folder, exposing this
# folder's headers (or only HEADERS) to what links it, and linking the
# libraries it uses (public: their headers appear in its own).
function(tabrin_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;HEADERS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  tabrin_set_options(${name})
  tabrin_include_dir(${name} PUBLIC HEADERS ${ARG_HEADERS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# tabrin_tests(<lib> [UNIT_DEPS <libs...>] [E2E_DEPS <libs...>]
#              [EXCLUDE <files...>]): unit, end-to-end and fuzz targets. Test
# files are found by name so that a new test file is never silently left out
# of its binary; EXCLUDE names the test and fuzz files (by file name) that
# this build leaves out, for the tests of one platform only. The end-to-end
# tests see their own folder (for their fixtures) but link none of its
# libraries: they drive the real program.
function(tabrin_tests lib)
  cmake_parse_arguments(ARG "" "" "UNIT_DEPS;E2E_DEPS;EXCLUDE" ${ARGN})
  if(NOT TABRIN_BUILD_TESTS)
    return()
  endif()
  if(NOT TARGET GTest::gtest)
    find_package(GTest REQUIRED)
  endif()
  include(GoogleTest)
  file(GLOB unit CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cc)
  tabrin_exclude_files(unit ${ARG_EXCLUDE})
  if(unit)
    add_executable(${lib}_tests ${unit})
    tabrin_set_options(${lib}_tests)
    target_link_libraries(${lib}_tests PRIVATE ${lib} ${ARG_UNIT_DEPS} GTest::gtest
                          GTest::gtest_main)
    if(WIN32)
      # One Wine start per binary, not one per test case.
      add_test(NAME ${lib}_tests COMMAND ${lib}_tests)
      set_tests_properties(${lib}_tests PROPERTIES LABELS "unit;windows" TIMEOUT 600)
    else()
      gtest_discover_tests(${lib}_tests PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
    endif()
  endif()
  file(GLOB e2e CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/*_test.cc)
  if(e2e AND NOT TABRIN_SANITIZE AND NOT WIN32)
    add_executable(${lib}_e2e ${e2e})
    tabrin_set_options(${lib}_e2e)
    target_include_directories(${lib}_e2e PRIVATE ${CMAKE_BINARY_DIR}/include/${lib})
    target_link_libraries(${lib}_e2e PRIVATE testsupport_e2e ${ARG_E2E_DEPS} GTest::gtest
                          GTest::gtest_main)
    add_dependencies(${lib}_e2e tabrin tabrin-sample)
    target_compile_definitions(${lib}_e2e PRIVATE
      TABRIN_BINARY="$<TARGET_FILE:tabrin>"
      TABRIN_SAMPLE_BINARY="$<TARGET_FILE:tabrin-sample>")
    gtest_discover_tests(${lib}_e2e PROPERTIES LABELS e2e DISCOVERY_TIMEOUT 60)
    # The same tests against the Windows build under Wine (make test).
    if(TABRIN_WINDOWS_EXE)
      gtest_discover_tests(${lib}_e2e TEST_PREFIX "windows."
        PROPERTIES LABELS windows TIMEOUT 300
                   ENVIRONMENT "TABRIN_E2E_WINDOWS=${TABRIN_WINE}|${TABRIN_WINDOWS_EXE}|${TABRIN_WINEPREFIX}"
        DISCOVERY_TIMEOUT 60)
    endif()
  endif()
  file(GLOB fuzz CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/*_fuzz.cc)
  tabrin_exclude_files(fuzz ${ARG_EXCLUDE})
  if(WIN32)
    # No libFuzzer in mingw-w64: each fuzz target is built with a replay
    # main that feeds it a fixed series of generated inputs, run under Wine.
    foreach(src ${fuzz})
      get_filename_component(fname ${src} NAME_WE)
      add_executable(${fname}_replay ${src} ${PROJECT_SOURCE_DIR}/testsupport/fuzz_replay_main.cc)
      tabrin_set_options(${fname}_replay)
      target_link_libraries(${fname}_replay PRIVATE ${lib})
      add_test(NAME ${fname}_replay COMMAND ${fname}_replay)
      set_tests_properties(${fname}_replay PROPERTIES LABELS "unit;windows" TIMEOUT 600)
    endforeach()
  elseif(TABRIN_FUZZ)
    foreach(src ${fuzz})
      get_filename_component(fname ${src} NAME_WE)
      add_executable(${fname} ${src})
      target_compile_options(${fname} PRIVATE -fsanitize=fuzzer,address,undefined -g)
      target_link_options(${fname} PRIVATE -fsanitize=fuzzer,address,undefined)
      target_link_libraries(${fname} PRIVATE ${lib})
    endforeach()
  endif()
endfunction()

# Removes from the list <var> the files whose names are among the rest.
function(tabrin_exclude_files var)
  set(files ${${var}})
  foreach(name ${ARGN})
    string(REPLACE "." "\\." pattern "${name}")
    list(FILTER files EXCLUDE REGEX "/${pattern}$")
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()
