# SPDX-License-Identifier: MIT
# The Mac build, included from the top-level CMakeLists.txt on Apple platforms only.
#
# It makes both helpers against the real SDK, with ARC, as universal binaries (arm64 and
# x86_64, macOS 12.0 and later: CMAKE_OSX_ARCHITECTURES and CMAKE_OSX_DEPLOYMENT_TARGET, set
# before project()), and `cmake --install` lays them out inside a main-application-shaped
# folder the way the main application ships them, signed inside out:
#
#   <prefix>/Halvik.app/Contents/Helpers/halvik-eventkit
#       a command-line program with the bridge's Info.plist embedded in its __TEXT,__info_plist
#       section, signed with the hardened runtime and the calendars entitlement
#   <prefix>/Halvik.app/Contents/Helpers/Halvik Alerts.app
#       the poster's bundle: Contents/Info.plist, Contents/MacOS/halvik-alerts, signed with
#       the hardened runtime
#
# The main application's own bundle is the main application's to sign and notarise; the
# helpers are signed before it, as nested code must be. docs/macos.md has the commands and
# what must be checked by hand. None of this could be run where it was written (Linux).

enable_language(OBJCXX)
set(CMAKE_OBJCXX_STANDARD 20)
set(CMAKE_OBJCXX_STANDARD_REQUIRED ON)
set(CMAKE_OBJCXX_EXTENSIONS OFF)

set(HALVIK_SIGNING_IDENTITY "-" CACHE STRING
    "codesign identity for the helpers: a Developer ID Application name, or - to sign ad hoc")

# The portable core's own dependencies. nlohmann/json is header-only, so the package
# manager's copy serves both architectures. utf8proc is compiled here from its source, because
# a package manager's library is built for one architecture only and the helpers are universal.
# Releases from 2.10.0 on ask for CMake 3.10 or later in their own build, which CMake 4 still
# accepts (it refuses the older ones); 2.11.3 is the newest. Its install rules stay off:
# `cmake --install` lays out the helpers and nothing else, and never outside its prefix.
find_package(nlohmann_json 3.10 REQUIRED)
find_package(Threads REQUIRED)
include(FetchContent)
FetchContent_Declare(utf8proc
  GIT_REPOSITORY https://github.com/JuliaStrings/utf8proc.git
  GIT_TAG v2.11.3
  GIT_SHALLOW TRUE)
set(BUILD_SHARED_LIBS OFF)
set(UTF8PROC_INSTALL OFF CACHE BOOL "Install utf8proc with the helpers" FORCE)
set(UTF8PROC_ENABLE_TESTING OFF CACHE BOOL "Build utf8proc's own tests" FORCE)
FetchContent_MakeAvailable(utf8proc)
# Its code, not ours: our warning flags (and -Werror) are not its.
set_property(TARGET utf8proc PROPERTY COMPILE_OPTIONS "")
# The name the portable libraries link against on every platform.
add_library(PkgConfig::UTF8PROC INTERFACE IMPORTED)
target_link_libraries(PkgConfig::UTF8PROC INTERFACE utf8proc)

# Objective-C++ with ARC, as the adapters are written. Called on every target in src/ that holds
# .mm files (the Linux build's own version of this is in cmake/objcxx_on_linux.cmake).
function(halvik_objcxx_target target)
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:OBJCXX>:-fobjc-arc>")
endfunction()

# The portable libraries, the Mac adapters and each program's own objects, from the same lists
# the Linux build compiles and checks; the Linux store, adapters and programs stay out.
add_subdirectory(src)
add_subdirectory(packaging)

# halvik-eventkit: the bridge over EventKit, its property list embedded, since a command-line
# program has no bundle for the permission system to read its usage texts from.
set(HALVIK_EVENTKIT_PLIST "${CMAKE_BINARY_DIR}/packaging/eventkit/Info.plist")
add_executable(halvik-eventkit)
target_link_libraries(halvik-eventkit PRIVATE halvik_mac_bridge
  "-framework EventKit" "-framework CoreGraphics" "-framework Foundation")
target_link_options(halvik-eventkit PRIVATE
  "LINKER:-sectcreate,__TEXT,__info_plist,${HALVIK_EVENTKIT_PLIST}")
set_property(TARGET halvik-eventkit APPEND PROPERTY LINK_DEPENDS "${HALVIK_EVENTKIT_PLIST}")
set_property(TARGET halvik-eventkit PROPERTY LINKER_LANGUAGE OBJCXX)

# halvik-alerts: the poster over UserNotifications and AppKit.
add_executable(halvik-alerts)
target_link_libraries(halvik-alerts PRIVATE halvik_mac_poster
  "-framework AppKit" "-framework UserNotifications" "-framework Foundation")
set_property(TARGET halvik-alerts PROPERTY LINKER_LANGUAGE OBJCXX)

# The layout the main application ships, as on Linux.
set(HALVIK_APP_BUNDLE "Halvik.app")
set(HALVIK_HELPERS "${HALVIK_APP_BUNDLE}/Contents/Helpers")
set(HALVIK_POSTER_BUNDLE "${HALVIK_HELPERS}/Halvik Alerts.app")
install(TARGETS halvik-eventkit DESTINATION "${HALVIK_HELPERS}")
install(TARGETS halvik-alerts DESTINATION "${HALVIK_POSTER_BUNDLE}/Contents/MacOS")
install(FILES "${CMAKE_BINARY_DIR}/packaging/alerts/Info.plist"
        DESTINATION "${HALVIK_POSTER_BUNDLE}/Contents")

# Signing, inside out: the bridge, then the poster's executable through its bundle. Each has
# the hardened runtime; only the bridge has an entitlement. A real identity also gets a secure
# timestamp, which notarisation requires. Signing follows DESTDIR like the files it signs.
set(HALVIK_ENTITLEMENTS "${CMAKE_BINARY_DIR}/packaging/eventkit/halvik-eventkit.entitlements")
install(CODE "
  set(identity [[${HALVIK_SIGNING_IDENTITY}]])
  set(timestamp)
  if(NOT identity STREQUAL \"-\")
    set(timestamp --timestamp)
  endif()
  set(helpers \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${HALVIK_HELPERS}\")
  execute_process(
    COMMAND codesign --force --options runtime --sign \${identity} \${timestamp}
            --entitlements [[${HALVIK_ENTITLEMENTS}]] \"\${helpers}/halvik-eventkit\"
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(
    COMMAND codesign --force --options runtime --sign \${identity} \${timestamp}
            \"\${helpers}/Halvik Alerts.app\"
    COMMAND_ERROR_IS_FATAL ANY)
")
