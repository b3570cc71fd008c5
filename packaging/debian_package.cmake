# SPDX-License-Identifier: MIT
# Debian packages of what the install rules lay out: `cpack -G DEB` in the build folder makes
# one package for each install component declared below with halvik_debian_package().
#
# To add a package: give its install rules a COMPONENT of their own, and declare that
# component here with one more call. Everything installed without a COMPONENT goes into
# halvik-helpers. Each package gets its own copyright file and changelog, has its library
# dependencies read from its own programs by dpkg-shlibdeps, and must pass lintian like the
# first (tests/package/test_debian_package.py checks every package the build makes).
set(HALVIK_MAINTAINER "Halvik developers <helpers@halvik.app>" CACHE STRING
    "Maintainer of the Debian packages, as a name and a mail address")
set(HALVIK_HOMEPAGE "https://halvik.app/" CACHE STRING "Home page named by the Debian packages")

set(CPACK_GENERATOR "DEB")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_NAME "halvik-helpers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${HALVIK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${HALVIK_HOMEPAGE}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
# CPack counts each symbolic link as big as the file it points to; the packages are made
# again with the size dpkg itself would give.
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/debian_installed_size.cmake")

# The changelog that every package ships; its newest entry is the project's version.
set(HALVIK_CHANGELOG_GZ "${CMAKE_BINARY_DIR}/packaging/debian/changelog.gz")
add_custom_command(
  OUTPUT "${HALVIK_CHANGELOG_GZ}"
  COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" "${CMAKE_CURRENT_LIST_DIR}/debian/changelog" "${HALVIK_CHANGELOG_GZ}"
  DEPENDS "${CMAKE_CURRENT_LIST_DIR}/debian/changelog"
  VERBATIM)
add_custom_target(debian-changelog ALL DEPENDS "${HALVIK_CHANGELOG_GZ}")

# halvik_debian_package(COMPONENT PACKAGE name SECTION section DESCRIPTION summary long-lines...
#                       [DEPENDS ...] [RECOMMENDS ...] [SUGGESTS ...])
# The long description's lines must stay within 80 columns.
macro(halvik_debian_package component)
  cmake_parse_arguments(package "" "PACKAGE;SECTION" "DESCRIPTION;DEPENDS;RECOMMENDS;SUGGESTS" ${ARGN})
  string(TOUPPER "${component}" package_variable)
  list(APPEND CPACK_COMPONENTS_ALL "${component}")
  set(CPACK_DEBIAN_${package_variable}_PACKAGE_NAME "${package_PACKAGE}")
  set(CPACK_DEBIAN_${package_variable}_FILE_NAME "DEB-DEFAULT")
  set(CPACK_DEBIAN_${package_variable}_PACKAGE_SECTION "${package_SECTION}")
  list(JOIN package_DESCRIPTION "\n" CPACK_DEBIAN_${package_variable}_DESCRIPTION)
  list(JOIN package_DEPENDS ", " CPACK_DEBIAN_${package_variable}_PACKAGE_DEPENDS)
  list(JOIN package_RECOMMENDS ", " CPACK_DEBIAN_${package_variable}_PACKAGE_RECOMMENDS)
  list(JOIN package_SUGGESTS ", " CPACK_DEBIAN_${package_variable}_PACKAGE_SUGGESTS)
  install(FILES "${CMAKE_CURRENT_LIST_DIR}/debian/copyright" "${HALVIK_CHANGELOG_GZ}"
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${package_PACKAGE}" COMPONENT "${component}")
endmacro()

halvik_debian_package(helpers
  PACKAGE halvik-helpers
  SECTION utils
  DESCRIPTION
    "Calendar bridge and notification poster for the Halvik dashboard"
    "halvik-eventkit answers one JSON request about the user's calendars and"
    "reminders, kept as vdir folders of iCalendar files, and exits."
    "halvik-alerts posts one desktop notification and hands a click on it back"
    "to the dashboard."
  # Zone names are looked up in the system's time zone database at run time. The poster
  # loads GIO only when a click has to start the dashboard from its desktop entry, so
  # dpkg-shlibdeps cannot see it.
  DEPENDS "tzdata" "libglib2.0-0 (>= 2.60)"
  SUGGESTS "vdirsyncer" "khal" "todoman")

if(HALVIK_CALENDAR_SERVICE)
  halvik_debian_package(calendar_service
    PACKAGE halvik-helpers-calendar-service
    SECTION utils
    DESCRIPTION
      "Desktop calendar service store for the Halvik calendar bridge"
      "The store module that lets halvik-eventkit answer from the desktop's calendar"
      "service (evolution-data-server): the calendars and task lists of GNOME"
      "Calendar, Evolution and the online accounts. Without it the bridge reads"
      "vdir folders of iCalendar files only."
    # The module is loaded by the bridge of the same build, through an interface of its own.
    DEPENDS "halvik-helpers (= ${PROJECT_VERSION})"
    RECOMMENDS "evolution-data-server")
endif()

include(CPack)
