# Shared settings for every target, and helpers that give each subsystem
# folder the same shape: <dir>/*.cc is the library, <dir>/tests/*_test.cc its
# unit tests (one binary), <dir>/tests/e2e/*_test.cc its end-to-end tests
# (one binary, run against the real tabrin in a pseudo-terminal) and
# <dir>/tests/fuzz/*_fuzz.cc its libFuzzer targets.

function(tabrin_set_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # GCC 12 at -O2 reports -Wrestrict on plain `"text" + std::string` inside
  # libstdc++'s own char_traits (a known false positive of that release).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(TABRIN_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                           -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(TABRIN_FUZZ)
    # The fuzz targets need coverage feedback and sanitizer checks inside
    # the libraries they call, not only in their own source file.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                           -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# Platform files: <name>_win32.cc is built only for Windows, <name>_posix.cc
# and the files a folder names as POSIX_ONLY only elsewhere.
function(tabrin_platform_filter out_var)
  cmake_parse_arguments(ARG "" "" "POSIX_ONLY" ${ARGN})
  set(files ${ARG_UNPARSED_ARGUMENTS})
  if(WIN32)
    list(FILTER files EXCLUDE REGEX "_posix(_test)?\\.cc$")
    foreach(f ${ARG_POSIX_ONLY})
      list(FILTER files EXCLUDE REGEX "/${f}$")
    endforeach()
  else()
    list(FILTER files EXCLUDE REGEX "_win32(_test)?\\.cc$")
  endif()
  set(${out_var} ${files} PARENT_SCOPE)
endfunction()

# tabrin_library(<name> DEPS <libs...> [POSIX_ONLY <files...>]): every .cc in
# this folder except main.cc and the other platform's files.
function(tabrin_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;POSIX_ONLY" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  list(FILTER sources EXCLUDE REGEX "/main\\.cc$")
  tabrin_platform_filter(sources ${sources} POSIX_ONLY ${ARG_POSIX_ONLY})
  add_library(${name} STATIC ${sources})
  tabrin_set_options(${name})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# tabrin_tests(<lib> DEPS <extra libs...>): unit, end-to-end and fuzz targets.
# In the Windows build the unit tests run under Wine (the toolchain's
# emulator); the end-to-end tests are built natively and run the .exe.
function(tabrin_tests lib)
  cmake_parse_arguments(ARG "" "" "DEPS;POSIX_ONLY" ${ARGN})
  if(NOT TABRIN_BUILD_TESTS)
    return()
  endif()
  if(NOT TARGET GTest::gtest)
    find_package(GTest REQUIRED)
  endif()
  include(GoogleTest)
  file(GLOB unit CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cc)
  tabrin_platform_filter(unit ${unit} POSIX_ONLY ${ARG_POSIX_ONLY})
  if(unit)
    add_executable(${lib}_tests ${unit})
    tabrin_set_options(${lib}_tests)
    target_link_libraries(${lib}_tests PRIVATE ${lib} testsupport_unit ${ARG_DEPS}
                          GTest::gtest GTest::gtest_main)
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
    target_link_libraries(${lib}_e2e PRIVATE testsupport_e2e ${ARG_DEPS}
                          GTest::gtest GTest::gtest_main)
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
  if(WIN32)
    # No libFuzzer in mingw-w64: each fuzz target is built with a replay
    # main that feeds it a fixed series of generated inputs, run under Wine.
    file(GLOB fuzz CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/*_fuzz.cc)
    tabrin_platform_filter(fuzz ${fuzz} POSIX_ONLY ${ARG_POSIX_ONLY})
    foreach(src ${fuzz})
      get_filename_component(fname ${src} NAME_WE)
      add_executable(${fname}_replay ${src} ${PROJECT_SOURCE_DIR}/testsupport/fuzz_replay_main.cc)
      tabrin_set_options(${fname}_replay)
      target_link_libraries(${fname}_replay PRIVATE ${lib} ${ARG_DEPS})
      add_test(NAME ${fname}_replay COMMAND ${fname}_replay)
      set_tests_properties(${fname}_replay PROPERTIES LABELS "unit;windows" TIMEOUT 600)
    endforeach()
  endif()
  if(TABRIN_FUZZ AND NOT WIN32)
    file(GLOB fuzz CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/*_fuzz.cc)
    foreach(src ${fuzz})
      get_filename_component(fname ${src} NAME_WE)
      add_executable(${fname} ${src})
      target_compile_options(${fname} PRIVATE -fsanitize=fuzzer,address,undefined -g)
      target_link_options(${fname} PRIVATE -fsanitize=fuzzer,address,undefined)
      target_include_directories(${fname} PRIVATE ${PROJECT_SOURCE_DIR})
      target_link_libraries(${fname} PRIVATE ${lib} ${ARG_DEPS})
    endforeach()
  endif()
endfunction()
