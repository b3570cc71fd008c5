# SPDX-License-Identifier: MIT
# Debian's hardening flags, taken from dpkg-buildflags with every hardening feature on: the
# flags it gives with them less those it gives without them, so that the build keeps its own
# optimisation and debug settings. On Debian 12 that is stack protection, format checks,
# fortified C library calls, and a read-only relocation table bound at start (relro, bindnow).
# The sanitizer and fuzz builds, which instrument the same calls, go without.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS OR HALVIK_SANITIZE OR HALVIK_FUZZ)
  return()
endif()

function(halvik_hardening_flags kind out)
  foreach(setting IN ITEMS +all -all)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=${setting} ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags_${setting} UNIX_COMMAND "${flags}")
  endforeach()
  list(REMOVE_ITEM flags_+all ${flags_-all})
  set(${out} ${flags_+all} PARENT_SCOPE)
endfunction()

halvik_hardening_flags(CPPFLAGS preprocessor_flags)
halvik_hardening_flags(CXXFLAGS compiler_flags)
halvik_hardening_flags(LDFLAGS linker_flags)
foreach(flag IN LISTS preprocessor_flags compiler_flags)
  if(flag MATCHES "^-D_FORTIFY_SOURCE")
    # The C library's checks need the optimiser, and warn (an error here) without it.
    add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${flag}>")
  else()
    add_compile_options("${flag}")
  endif()
endforeach()
add_link_options(${linker_flags})
message(STATUS "Debian's hardening flags: ${preprocessor_flags} ${compiler_flags} ${linker_flags}")
