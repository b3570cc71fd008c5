# SPDX-License-Identifier: MIT
# Objective-C++ adapters built on Linux, against GNUstep Foundation and the declaration-only
# headers in sdk-standin/include, so that the code written for the Mac compiles and its tests
# run here.
#
# Interface (include this file once, from the top-level CMakeLists.txt):
#
#   halvik_objcxx_target(<target>)
#       Compiles the target's .mm sources as Objective-C++ with clang for the GNU runtime, puts
#       the GNUstep headers, the objc overlay and the stand-in SDK on its include path, links it
#       with clang and with -lBlocksRuntime -lgnustep-base -lobjc in that order. Call it on
#       every library, test or program that holds .mm files or calls into one.
#
#   halvik_arc_check(<name> <source>...)
#       Adds the ctest entry <name> that type-checks the given .mm sources under ARC rules
#       (-fsyntax-only -fobjc-arc) as they would be compiled on a Mac. Nothing runs under ARC
#       here: there is no ARC runtime on Debian, so the adapters run with manual counting and
#       this check catches what ARC alone refuses.
#
#   HALVIK_SDK_STANDIN_INCLUDE  the stand-in SDK's include folder.
#
# Why each piece is as it is:
# - The rest of the project may be compiled with g++; only OBJCXX sources go through clang.
#   Both use the same C++ library (libstdc++, or libc++ with HALVIK_LIBCXX), so C++ objects
#   and the portable static libraries cross the boundary unchanged. Targets that hold .mm files
#   are linked by clang so that under the sanitizers one runtime (clang's) serves the whole
#   program.
# - clang must not see the rest of gcc's private include folder, only its objc/ headers, so
#   those are copied into an overlay in the build tree at configure time. The overlay adds
#   objc/blocks_runtime.h, which GNUstep includes for blocks, and casts object->class_pointer
#   in objc/runtime.h through (__bridge void *), which ARC otherwise refuses.
# - libgnustep-base carries a blocks runtime of its own whose _Block_copy runs no copy
#   helpers; with it ahead of libBlocksRuntime a block that captured a C++ object by copy is
#   destroyed twice. Hence the link order, which tests/macos/block_copy_test.mm guards.

if(NOT CMAKE_OBJCXX_COMPILER)
  # A bare "clang++" fails to configure OBJCXX with this CMake: give the full path.
  find_program(HALVIK_CLANGXX NAMES clang++ PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  set(CMAKE_OBJCXX_COMPILER "${HALVIK_CLANGXX}")
endif()
enable_language(OBJCXX)
if(NOT CMAKE_OBJCXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The Objective-C++ adapters need clang (blocks, ARC checks), not ${CMAKE_OBJCXX_COMPILER_ID}")
endif()

set(HALVIK_SDK_STANDIN_INCLUDE "${PROJECT_SOURCE_DIR}/sdk-standin/include")
set(HALVIK_GNUSTEP_INCLUDE /usr/include/GNUstep)
if(NOT EXISTS "${HALVIK_GNUSTEP_INCLUDE}/Foundation/Foundation.h")
  message(FATAL_ERROR "GNUstep Foundation headers are missing: run scripts/install-deps.sh")
endif()

# The objc overlay.
execute_process(COMMAND gcc -print-file-name=include OUTPUT_VARIABLE halvik_gcc_include
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT EXISTS "${halvik_gcc_include}/objc/runtime.h")
  message(FATAL_ERROR "gcc's objc headers are missing (${halvik_gcc_include}/objc): install libobjc-12-dev")
endif()
set(HALVIK_OBJC_OVERLAY "${CMAKE_BINARY_DIR}/objc-overlay")
file(REMOVE_RECURSE "${HALVIK_OBJC_OVERLAY}")
file(COPY "${halvik_gcc_include}/objc" DESTINATION "${HALVIK_OBJC_OVERLAY}")
file(WRITE "${HALVIK_OBJC_OVERLAY}/objc/blocks_runtime.h" "#pragma once\n#include <Block.h>\n")
file(READ "${HALVIK_OBJC_OVERLAY}/objc/runtime.h" halvik_runtime_h)
string(REPLACE "return object->class_pointer;"
               "return ((struct objc_object *)(__bridge void *)object)->class_pointer;"
               halvik_runtime_h_fixed "${halvik_runtime_h}")
if(halvik_runtime_h_fixed STREQUAL halvik_runtime_h)
  message(FATAL_ERROR "objc/runtime.h no longer reads object->class_pointer as expected; revisit the ARC fix")
endif()
file(WRITE "${HALVIK_OBJC_OVERLAY}/objc/runtime.h" "${halvik_runtime_h_fixed}")

set(HALVIK_OBJCXX_DEFINITIONS GNUSTEP GNUSTEP_BASE_LIBRARY=1 GNU_RUNTIME=1 _NATIVE_OBJC_EXCEPTIONS)
set(HALVIK_OBJCXX_INCLUDES "${HALVIK_OBJC_OVERLAY}" "${HALVIK_GNUSTEP_INCLUDE}" "${HALVIK_SDK_STANDIN_INCLUDE}")

function(halvik_objcxx_target target)
  set(mm "$<COMPILE_LANGUAGE:OBJCXX>")
  target_compile_options(${target} PRIVATE
    "$<${mm}:-fobjc-runtime=gcc;-fblocks;-fobjc-exceptions;-fexceptions;-fconstant-string-class=NSConstantString>")
  target_compile_definitions(${target} PRIVATE "$<${mm}:${HALVIK_OBJCXX_DEFINITIONS}>")
  target_include_directories(${target} SYSTEM PRIVATE "$<${mm}:${HALVIK_OBJCXX_INCLUDES}>")
  set_target_properties(${target} PROPERTIES OBJCXX_STANDARD 20 OBJCXX_STANDARD_REQUIRED ON
                                             OBJCXX_EXTENSIONS OFF LINKER_LANGUAGE OBJCXX)
  target_link_libraries(${target} PUBLIC BlocksRuntime gnustep-base objc)
endfunction()

function(halvik_arc_check name)
  set(includes)
  foreach(dir IN LISTS HALVIK_OBJCXX_INCLUDES)
    list(APPEND includes -isystem "${dir}")
  endforeach()
  set(defines)
  foreach(def IN LISTS HALVIK_OBJCXX_DEFINITIONS)
    list(APPEND defines "-D${def}")
  endforeach()
  add_test(NAME ${name}
    COMMAND ${CMAKE_OBJCXX_COMPILER} -x objective-c++ -std=c++20 -fsyntax-only -fobjc-arc
            -fobjc-runtime=gnustep-2.0 -fblocks -fobjc-exceptions -fexceptions
            -Wall -Wextra -Werror ${defines} ${includes} -I${PROJECT_SOURCE_DIR}/src ${ARGN})
endfunction()
