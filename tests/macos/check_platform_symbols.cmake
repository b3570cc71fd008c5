# SPDX-License-Identifier: MIT
# cmake -DREPORT=<what the linker said> -DALLOWED=<list of the platform's symbols> -P <this file>
#
# Fails when a program linked with unresolved symbols reported, as the Mac programs are here,
# left anything undefined that is not one of the platform's own symbols on the list. It fails
# too when nothing was left undefined: then something stood in for the platform.
file(READ "${REPORT}" report)
string(REGEX MATCHALL "undefined reference to `[^']+'" references "${report}")
if(NOT references)
  message(FATAL_ERROR "${REPORT}: nothing was left for the platform to supply")
endif()
set(undefined)
foreach(reference IN LISTS references)
  string(REGEX REPLACE "undefined reference to `([^']+)'" "\\1" name "${reference}")
  # This runtime refers to a class by the symbol __objc_class_name_<class>.
  string(REGEX REPLACE "^__objc_class_name_" "" name "${name}")
  list(APPEND undefined "${name}")
endforeach()
list(REMOVE_DUPLICATES undefined)
file(STRINGS "${ALLOWED}" allowed REGEX "^[^#]")
list(REMOVE_ITEM undefined ${allowed})
if(undefined)
  list(JOIN undefined "\n  " missing)
  message(FATAL_ERROR "${REPORT}: undefined, and not the platform's:\n  ${missing}")
endif()
