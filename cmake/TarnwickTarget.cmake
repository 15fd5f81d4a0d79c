# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Flags for Tarnwick's own targets only: third-party headers come in as system includes and stay quiet.
function(tarnwick_target_defaults target)
    # Designated initializers that leave defaulted members out are the point of those defaults.
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
    # PipeWire's SPA macros, expanded in our code, are GNU statement expressions, which clang's
    # pedantic mode names; GCC takes them from a system header's macro as they are.
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_compile_options(${target} PRIVATE -Wno-gnu-statement-expression)
    endif()
    if(TARNWICK_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    target_compile_definitions(${target} PRIVATE
        QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY QT_NO_KEYWORDS)
endfunction()

# Sanitizers apply to everything we compile so that the runtime sees every allocation of ours.
if(TARNWICK_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

if(TARNWICK_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# A static library for one subsystem, in the Tarnwick:: namespace.
function(tarnwick_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINKS;PRIVATE_LINKS" ${ARGN})
    add_library(tarnwick_${name} STATIC ${ARG_SOURCES})
    add_library(Tarnwick::${name} ALIAS tarnwick_${name})
    target_include_directories(tarnwick_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(tarnwick_${name} PUBLIC ${ARG_PUBLIC_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
    tarnwick_target_defaults(tarnwick_${name})
endfunction()

# One Qt Test executable, registered with CTest under its own name. WRAPPER names a script that
# runs it, with its arguments, for suites that need services started around them
# (scripts/with-avahi). A test's own code is not optimised in the suite's build, which on a small
# machine spends a quarter less on the tests' files, while the code it tests keeps the build's
# level; OPTIMISED keeps it for a test that works out many pixels or bytes itself, which would
# take longer unoptimised than the build saves.
function(tarnwick_test name)
    cmake_parse_arguments(ARG "OPTIMISED" "" "SOURCES;LINKS;WRAPPER" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LINKS})
    tarnwick_target_defaults(${name})
    if(NOT ARG_OPTIMISED)
        target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
    endif()
    add_test(NAME ${name} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${name}>)
endfunction()
