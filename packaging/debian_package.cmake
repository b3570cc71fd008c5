# SPDX-License-Identifier: MIT
# A Debian package of everything the install rules lay out: `cpack -G DEB` in the build folder.
# The library dependencies are read from the programs themselves by dpkg-shlibdeps, so they
# follow whatever the programs are linked against.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "halvik-helpers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Halvik developers <halvik@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Calendar bridge and notification poster for the Halvik dashboard")
set(CPACK_PACKAGE_DESCRIPTION
    "halvik-eventkit answers one JSON request about the user's calendars and reminders, kept as\n"
    "vdir folders of iCalendar files, and exits. halvik-alerts posts one desktop notification\n"
    "and hands a click on it back to the dashboard.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Zone names are looked up in the system's time zone database at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tzdata")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "vdirsyncer, khal, todoman")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
include(CPack)
