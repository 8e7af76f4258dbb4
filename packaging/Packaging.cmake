# The Debian package: what the programs' installation holds and where, the
# manual pages made from the programs' --help, and the package's metadata and
# maintainer scripts. `cpack -G DEB` in a build folder makes
# x27350_VERSION_ARCH.deb from what is built there; scripts/package.sh does
# it from a Release build of its own.
#
# Paths are Debian's: programs in /usr/bin, units in /lib/systemd/system
# (bookworm keeps them there), the program folder /var/lib/x27350 is made by
# the postinst, not shipped.

set(X27350_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(X27350_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

# The units, with the package's folder of the programs.
set(BINDIR /usr/bin)
configure_file(${X27350_PACKAGING}/x27350.service.in ${X27350_PACKAGING_OUT}/x27350.service @ONLY)
configure_file(${X27350_PACKAGING}/x27350@.service.in ${X27350_PACKAGING_OUT}/x27350@.service @ONLY)

# The changelog's newest entry names the package's version and gives the
# manual pages their date (so that a rebuild makes the same pages).
file(STRINGS ${X27350_PACKAGING}/debian/changelog X27350_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT X27350_CHANGELOG_TOP MATCHES "^x27350 \\(${PROJECT_VERSION}\\) ")
  message(WARNING "packaging/debian/changelog starts with '${X27350_CHANGELOG_TOP}', not version ${PROJECT_VERSION}: "
                  "add an entry for this version before making the package")
endif()
file(STRINGS ${X27350_PACKAGING}/debian/changelog X27350_CHANGELOG_TRAILER REGEX "^ -- " LIMIT_COUNT 1)
set(X27350_MAN_DATE "${PROJECT_VERSION}")
if(X27350_CHANGELOG_TRAILER MATCHES "  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months ${CMAKE_MATCH_2} month)
  math(EXPR month "${month} + 1")
  if(month LESS 10)
    set(month 0${month})
  endif()
  set(day ${CMAKE_MATCH_1})
  if(day LESS 10)
    set(day 0${day})
  endif()
  set(X27350_MAN_DATE "${CMAKE_MATCH_3}-${month}-${day}")
endif()

# Generated files the package ships compressed, as Debian wants them.
add_custom_command(OUTPUT ${X27350_PACKAGING_OUT}/changelog.gz
  COMMAND gzip -9nc ${X27350_PACKAGING}/debian/changelog > ${X27350_PACKAGING_OUT}/changelog.gz
  DEPENDS ${X27350_PACKAGING}/debian/changelog VERBATIM)
add_custom_command(OUTPUT ${X27350_PACKAGING_OUT}/README.md.gz
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/README.md > ${X27350_PACKAGING_OUT}/README.md.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/README.md VERBATIM)
set(X27350_PACKAGE_FILES ${X27350_PACKAGING_OUT}/changelog.gz ${X27350_PACKAGING_OUT}/README.md.gz)

# The manual pages: each program's --help (and its commands'), in the frame
# packaging/man/NAME.1.in. Not in sanitizer builds, where the programs would
# run under the sanitizers while building; nobody packages those.
if(NOT X27350_SANITIZE)
  foreach(program x27350 x27350-cli)
    add_custom_command(OUTPUT ${X27350_PACKAGING_OUT}/${program}.1 ${X27350_PACKAGING_OUT}/${program}.1.gz
      COMMAND bash ${X27350_PACKAGING}/man/make-man.sh $<TARGET_FILE:${program}> ${X27350_PACKAGING}/man/${program}.1.in
        ${X27350_PACKAGING_OUT}/${program}.1 ${PROJECT_VERSION} ${X27350_MAN_DATE}
      COMMAND gzip -9nc ${X27350_PACKAGING_OUT}/${program}.1 > ${X27350_PACKAGING_OUT}/${program}.1.gz
      DEPENDS ${program} ${X27350_PACKAGING}/man/make-man.sh ${X27350_PACKAGING}/man/${program}.1.in
      VERBATIM)
    list(APPEND X27350_PACKAGE_FILES ${X27350_PACKAGING_OUT}/${program}.1.gz)
  endforeach()
endif()
add_custom_target(x27350_package_files ALL DEPENDS ${X27350_PACKAGE_FILES})

install(TARGETS x27350 x27350-cli RUNTIME DESTINATION bin)
install(FILES ${X27350_PACKAGING_OUT}/x27350.service ${X27350_PACKAGING_OUT}/x27350@.service
  DESTINATION /lib/systemd/system)
install(FILES ${X27350_PACKAGING}/x27350.desktop DESTINATION share/applications)
# Lets the group x27350 start, stop and restart the collector's units.
install(FILES ${X27350_PACKAGING}/x27350.rules DESTINATION share/polkit-1/rules.d RENAME 50-x27350.rules)
install(FILES ${X27350_PACKAGING}/x27350.svg DESTINATION share/icons/hicolor/scalable/apps)
if(NOT X27350_SANITIZE)
  install(FILES ${X27350_PACKAGING_OUT}/x27350.1.gz ${X27350_PACKAGING_OUT}/x27350-cli.1.gz DESTINATION share/man/man1)
endif()
install(FILES ${X27350_PACKAGING}/debian/lintian-overrides DESTINATION share/lintian/overrides RENAME x27350)
install(FILES ${X27350_PACKAGING}/debian/copyright ${X27350_PACKAGING_OUT}/changelog.gz ${X27350_PACKAGING_OUT}/README.md.gz
  DESTINATION share/doc/x27350)
install(FILES ${CMAKE_SOURCE_DIR}/samples/demo/variables.csv ${CMAKE_SOURCE_DIR}/samples/demo/settings.txt
  DESTINATION share/doc/x27350/examples)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/samples/demo/import-demo.sh DESTINATION share/doc/x27350/examples)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/samples/demo/data/ DESTINATION share/doc/x27350/examples/data
  FILES_MATCHING PATTERN "*.csv")

# The package. Its file name is Debian's: x27350_8.0.3_amd64.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME x27350)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(X27350_DEB_MAINTAINER "x27350 packaging <x27350@korvan.example>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${X27350_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.korvan.example)
# Library dependencies from the programs themselves (dpkg-shlibdeps), plus
# what they run or load without linking to it (unixodbc's tools, libcurl).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "unixodbc, adduser, libcurl4")
# polkitd reads the rule that lets the group x27350 control the units.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "odbc-postgresql, qt6-qpa-plugins, polkitd")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "SCADA CSV collector for Velm
The collector reads the SCADA data files (CSV, wide or narrow) that a
plant's control system drops into a folder, reduces the raw time-stamped tag
values to one statistic per Velm variable and time slot, scales and rounds
each value, and writes it into the Velm database or into a CSV output file.

It runs as a systemd service on a schedule (x27350.service, and
x27350@.service for further collectors), from scripts through the batch
front end x27350-cli, or interactively in its window (x27350).

The Velm database is reached through unixODBC. The PostgreSQL driver is
recommended; the SQL Server and Oracle connections need the ODBC driver for
SQL Server or the Oracle ODBC driver, which are not Debian packages: install
them from their makers and register them with odbcinst.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${X27350_PACKAGING}/debian/postinst ${X27350_PACKAGING}/debian/prerm ${X27350_PACKAGING}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
