# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Formatting of every file of ours, and static analysis of the product's code, as tests. The fuzz
# build analyses the fuzz targets, which only it compiles.
if(TARNWICK_FUZZ)
    add_test(NAME lint_tidy COMMAND ${PROJECT_SOURCE_DIR}/scripts/lint tidy ${PROJECT_BINARY_DIR} fuzz)
else()
    add_test(NAME lint_format COMMAND ${PROJECT_SOURCE_DIR}/scripts/lint format)
    # The code that ships: the program and tarnwick-connect. Not the tests and benchmarks, whose
    # files would add a fifth to the suite's longest test on a two-core machine.
    add_test(NAME lint_tidy COMMAND ${PROJECT_SOURCE_DIR}/scripts/lint tidy ${PROJECT_BINARY_DIR} Tarnwick client)
    # Every file says its licence, or .reuse/dep5 says it for it (scripts/add-spdx-headers adds the lines).
    add_test(NAME lint_reuse COMMAND reuse --root ${PROJECT_SOURCE_DIR} lint)
    set_tests_properties(lint_reuse PROPERTIES LABELS lint)
endif()
set_tests_properties(lint_tidy PROPERTIES LABELS lint)
