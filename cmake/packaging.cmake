# Packages of the two tools, made with CPack: a Debian package on Linux and a
# zip on Windows. Both carry what `cmake --install` installs: the tools, the
# user's pages, the sample league and the documents of each system's kind
# (below). The version is the project's.
#
# A build tree has one toolchain, so the Linux build makes the Windows zip in
# a build tree of its own: the target `windows-zip` runs the `package-windows`
# workflow (configure with the mingw-w64 toolchain, build, zip). The
# `package` workflow builds that target, then the Debian package; both files
# end up in build/packages/.

# The packages' maintainer, also named in the Debian changelog and the
# copyright file: the project itself, never a person.
set(TARNWICK_PACKAGE_MAINTAINER
    "The Tarnwick Player Database Exporter project <maintainers@tarnwick.example>")

# The user's pages: the README and, in docs/ beside it as in the source tree
# (so that their links resolve), the pages written for users. The
# developer's pages (testing.md, performance.md, packages.md,
# architecture.md) stay in the source tree, and no user's page links to
# them.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${TARNWICK_INSTALL_DOCDIR})
install(FILES
  ${PROJECT_SOURCE_DIR}/docs/input-files.md
  ${PROJECT_SOURCE_DIR}/docs/data-files.md
  ${PROJECT_SOURCE_DIR}/docs/messages.md
  ${PROJECT_SOURCE_DIR}/docs/inspector.md
  ${PROJECT_SOURCE_DIR}/docs/spreadsheet.md
  ${PROJECT_SOURCE_DIR}/docs/windows.md
  ${PROJECT_SOURCE_DIR}/docs/editor.md
  DESTINATION ${TARNWICK_INSTALL_DOCDIR}/docs)
install(FILES ${PROJECT_SOURCE_DIR}/docs/images/editor-teams.png
  DESTINATION ${TARNWICK_INSTALL_DOCDIR}/docs/images)
install(FILES
  ${PROJECT_SOURCE_DIR}/examples/player.csv
  ${PROJECT_SOURCE_DIR}/examples/team.csv
  ${PROJECT_SOURCE_DIR}/examples/generate_league.py
  DESTINATION ${TARNWICK_INSTALL_DOCDIR}/examples)

# The manual pages, written once as roff in docs/man/; the build puts in the
# project's version and where the user's pages and the sample league are: in
# the Debian package's documentation folder, or beside the pages in the zip.
if(WIN32)
  set(TARNWICK_MAN_DOCDIR "")
else()
  set(TARNWICK_MAN_DOCDIR "/usr/share/doc/tarnwick-export/")
endif()
set(TARNWICK_MAN_PAGES "")
foreach(page tarnwick-export.1 tarnwick-inspect.1)
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page} ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  list(APPEND TARNWICK_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${page})
endforeach()

set(documents "")
if(WIN32)
  # Beside the executables: the licence, the release notes and the manual
  # pages as plain text, rendered by groff (package groff-base) on the
  # building machine, since Windows has no man.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          DESTINATION ${TARNWICK_INSTALL_DOCDIR})
  # The licences of the libraries linked into the Windows executables: the
  # workbook's libxlsxwriter (with the parts it carries), minizip's unzip
  # and expat, which read a workbook back, and zlib.
  install(FILES ${TARNWICK_XLSXWRITER_DIR}/LICENSE DESTINATION ${TARNWICK_INSTALL_DOCDIR}/licenses
          RENAME libxlsxwriter.txt)
  install(FILES ${TARNWICK_MINIZIP_DIR}/LICENSE DESTINATION ${TARNWICK_INSTALL_DOCDIR}/licenses
          RENAME minizip.txt)
  install(FILES ${TARNWICK_EXPAT_DIR}/LICENSE DESTINATION ${TARNWICK_INSTALL_DOCDIR}/licenses
          RENAME expat.txt)
  install(FILES /usr/share/doc/libz-mingw-w64/copyright
          DESTINATION ${TARNWICK_INSTALL_DOCDIR}/licenses RENAME zlib.txt)
  find_program(TARNWICK_GROFF groff REQUIRED)
  foreach(page IN LISTS TARNWICK_MAN_PAGES)
    get_filename_component(name ${page} NAME_WE)
    set(text ${CMAKE_BINARY_DIR}/man/${name}.txt)
    add_custom_command(OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -DGROFF=${TARNWICK_GROFF} -DINPUT=${page} -DOUTPUT=${text}
              -P ${PROJECT_SOURCE_DIR}/cmake/render-man-page.cmake
      DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/render-man-page.cmake
      COMMENT "Rendering ${name}.txt"
      VERBATIM)
    list(APPEND documents ${text})
  endforeach()
  install(FILES ${documents} DESTINATION ${TARNWICK_INSTALL_DOCDIR})
else()
  # As Debian lays them out: the manual pages in man1, the copyright file,
  # the upstream changelog (changelog.gz) and the package's own
  # (changelog.Debian.gz, whose entries are the releases of CHANGELOG.md);
  # each compressed with gzip -9n.
  find_program(TARNWICK_GZIP gzip REQUIRED)
  set(docs ${CMAKE_BINARY_DIR}/package-docs)
  set(debian_revision 1)
  add_custom_command(OUTPUT ${docs}/changelog.Debian
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/CHANGELOG.md
            -DOUTPUT=${docs}/changelog.Debian -DPACKAGE=tarnwick-export
            -DVERSION=${PROJECT_VERSION} -DREVISION=${debian_revision}
            -DMAINTAINER=${TARNWICK_PACKAGE_MAINTAINER}
            -P ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.cmake
    COMMENT "Making changelog.Debian from CHANGELOG.md"
    VERBATIM)
  add_custom_command(OUTPUT ${docs}/copyright
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/LICENSE -DOUTPUT=${docs}/copyright
            -DPACKAGE=tarnwick-export -DCONTACT=${TARNWICK_PACKAGE_MAINTAINER}
            -P ${PROJECT_SOURCE_DIR}/cmake/debian-copyright.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/cmake/debian-copyright.cmake
    COMMENT "Making the copyright file from LICENSE"
    VERBATIM)
  # Each compressed file and what it is made from.
  set(compressed
    ${docs}/changelog.gz ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    ${docs}/changelog.Debian.gz ${docs}/changelog.Debian)
  foreach(page IN LISTS TARNWICK_MAN_PAGES)
    list(APPEND compressed ${page}.gz ${page})
  endforeach()
  set(man_pages "")
  while(compressed)
    list(POP_FRONT compressed output input)
    get_filename_component(name ${output} NAME)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DGZIP=${TARNWICK_GZIP} -DINPUT=${input} -DOUTPUT=${output}
              -P ${PROJECT_SOURCE_DIR}/cmake/gzip-file.cmake
      DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/gzip-file.cmake
      COMMENT "Compressing ${name}"
      VERBATIM)
    list(APPEND documents ${output})
    if(output MATCHES "\\.1\\.gz$")
      list(APPEND man_pages ${output})
    endif()
  endwhile()
  list(APPEND documents ${docs}/copyright)
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${docs}/copyright ${docs}/changelog.gz ${docs}/changelog.Debian.gz
          DESTINATION ${TARNWICK_INSTALL_DOCDIR})
  # The package is not uploaded to Debian, so lintian is told why its first
  # changelog entry closes no bug (see the file).
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME tarnwick-export)
endif()
add_custom_target(documents ALL DEPENDS ${documents})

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
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${debian_revision})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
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
