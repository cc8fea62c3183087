# Installation and packages. `cmake --install` puts the stripped programs in
# bin/, the manual page in share/man/man1/ and the README in
# share/doc/tabrin/; cpack (`make package`) makes a Debian package of the same
# files, its dependencies computed from the binaries by dpkg-shlibdeps. A
# Windows build instead makes a zip of the exes, the manuals as plain text and
# the README, all at the top of the archive.
include(GNUInstallDirs)

option(TABRIN_INSTALL_STRIP "Strip the programs on install, as `cmake --install --strip` would" ON)
if(TABRIN_INSTALL_STRIP)
  # Runs before the rules below in the generated install script.
  install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
endif()

# The manual pages with the project's version in their footer.
set(tabrin_manuals tabrin tabrin-import)
configure_file(${PROJECT_SOURCE_DIR}/app/tabrin.1 ${PROJECT_BINARY_DIR}/manual/tabrin.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/import/tabrin-import.1
               ${PROJECT_BINARY_DIR}/manual/tabrin-import.1 @ONLY)

if(WIN32)
  # Windows has no man: the page rendered as plain text beside the exe, made
  # with the build machine's groff.
  find_program(TABRIN_GROFF groff REQUIRED)
  set(manual_files)
  foreach(page ${tabrin_manuals})
    add_custom_command(
      OUTPUT ${PROJECT_BINARY_DIR}/manual/${page}.txt
      COMMAND ${CMAKE_COMMAND} -DGROFF=${TABRIN_GROFF} -DIN=${PROJECT_BINARY_DIR}/manual/${page}.1
              -DOUT=${PROJECT_BINARY_DIR}/manual/${page}.txt -P ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
      DEPENDS ${PROJECT_BINARY_DIR}/manual/${page}.1 ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
      VERBATIM)
    list(APPEND manual_files ${PROJECT_BINARY_DIR}/manual/${page}.txt)
  endforeach()
  add_custom_target(manual ALL DEPENDS ${manual_files})
  install(TARGETS tabrin tabrin-sample tabrin-import RUNTIME DESTINATION .)
  install(FILES ${manual_files} ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
else()
  set(manual_files)
  foreach(page ${tabrin_manuals})
    add_custom_command(
      OUTPUT ${PROJECT_BINARY_DIR}/manual/${page}.1.gz
      COMMAND gzip -9 -n -k -f ${PROJECT_BINARY_DIR}/manual/${page}.1
      DEPENDS ${PROJECT_BINARY_DIR}/manual/${page}.1
      VERBATIM)
    list(APPEND manual_files ${PROJECT_BINARY_DIR}/manual/${page}.1.gz)
  endforeach()
  add_custom_target(manual ALL DEPENDS ${manual_files})
  install(TARGETS tabrin tabrin-sample tabrin-import RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${manual_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME tabrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "look up chess players in the FIDE Elo rating list")
set(CPACK_PACKAGE_CONTACT "tabrin developers <tabrin@invalid>")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME tabrin-${PROJECT_VERSION}-windows)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "A full-screen terminal program that shows the Elo rating list of January 2003\n"
      "(FIDEEN03.dbf, a dBase table in the current directory) in name order and finds\n"
      "players by the start of the name or by any part of it. It never changes the\n"
      "table. Also installs tabrin-import, which turns the rating lists FIDE publishes\n"
      "(text, XML or zip) into that table and its index, and tabrin-sample, which\n"
      "writes sample rating lists.")
  string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
endif()
include(CPack)

# The Debian package built from this build, unpacked into a scratch root and
# run from there; and `cmake --install` into a scratch prefix.
if(TABRIN_BUILD_TESTS AND NOT WIN32 AND NOT TABRIN_SANITIZE AND NOT TABRIN_FUZZ)
  add_test(NAME tabrin_package.installs_and_runs
           COMMAND sh ${PROJECT_SOURCE_DIR}/tools/tests/check_package.sh ${PROJECT_BINARY_DIR}
                   ${PROJECT_BINARY_DIR}/package_check ${PROJECT_VERSION})
  set_tests_properties(tabrin_package.installs_and_runs PROPERTIES LABELS package TIMEOUT 300)
endif()
