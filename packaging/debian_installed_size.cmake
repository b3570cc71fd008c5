# SPDX-License-Identifier: MIT
# Run by cpack once it has made the packages (CPACK_POST_BUILD_SCRIPTS). CPack writes an
# Installed-Size that counts every symbolic link as big as the file it points to; each
# package is made again with the size dpkg-gencontrol would give: every file and link in
# KiB rounded up, every folder one.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${tree}/*")
  set(kibibytes 0)
  foreach(entry IN LISTS entries)
    string(FIND "${entry}" "${tree}/DEBIAN" control_part)
    if(control_part EQUAL 0)
      continue()
    elseif(IS_SYMLINK "${entry}")
      math(EXPR kibibytes "${kibibytes} + 1")
    elseif(IS_DIRECTORY "${entry}")
      math(EXPR kibibytes "${kibibytes} + 1")
    else()
      file(SIZE "${entry}" bytes)
      math(EXPR kibibytes "${kibibytes} + (${bytes} + 1023) / 1024")
    endif()
  endforeach()
  file(READ "${tree}/DEBIAN/control" control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kibibytes}\n" control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")
  execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
