# Packages of the two tools, made with CPack: a Debian package on Linux and a
# zip on Windows. Both carry what `cmake --install` installs: the tools, the
# README and the sample league. The version is the project's.
#
# A build tree has one toolchain, so the Linux build makes the Windows zip in
# a build tree of its own: the target `windows-zip` runs the `package-windows`
# workflow (configure with the mingw-w64 toolchain, build, zip). The
# `package` workflow builds that target, then the Debian package; both files
# end up in build/packages/.

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${TARNWICK_INSTALL_DOCDIR})
install(FILES
  ${PROJECT_SOURCE_DIR}/examples/player.csv
  ${PROJECT_SOURCE_DIR}/examples/team.csv
  ${PROJECT_SOURCE_DIR}/examples/generate_league.py
  DESTINATION ${TARNWICK_INSTALL_DOCDIR}/examples)

set(TARNWICK_PACKAGE_MAINTAINER "Tarnwick maintainers <maintainers@tarnwick.example>"
    CACHE STRING "Maintainer named in the packages")

set(CPACK_PACKAGE_NAME tarnwick-export)
set(CPACK_PACKAGE_VENDOR "Tarnwick")
set(CPACK_PACKAGE_CONTACT "${TARNWICK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "baseball league CSV files to game data files, and back")
# The long description, in lines short enough for a package manager's
# display; an empty line starts a paragraph.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "tarnwick-export turns a baseball league kept as two quoted CSV files,"
  "player.csv and team.csv, into the game's fixed-layout binary data files:"
  "tarnwickplyr.dat and one XXX.DAT per team. Before it writes, it"
  "cross-checks the league and prints every problem it finds."
  ""
  "tarnwick-inspect reads those data files back: as CSV lines that export"
  "to the same bytes, as tables of named fields, or as the differences"
  "between two exports. It also checks a league's CSV files with the"
  "exporter's own code, each message at its line, and rewrites a"
  "spreadsheet's CSV in the exporter's strict form.")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64")
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  # The C and C++ runtime libraries the tools link against, with the
  # versions dpkg-shlibdeps (package dpkg-dev) reads off the binaries.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)

if(NOT WIN32)
  # The Windows build is a build of its own, with its own job count: it runs
  # after this one's tools are built and does not share this make's jobs.
  add_custom_target(windows-zip
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS
            ${CMAKE_COMMAND} --workflow --preset package-windows
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Building the Windows zip in build/package-windows"
    USES_TERMINAL
    VERBATIM)
  add_dependencies(windows-zip tarnwick-export tarnwick-inspect)
endif()
