# Formatting and static analysis of the project's own files, as tests. The fuzz build checks only
# the fuzz targets: everything else is checked by the main build.
if(TARNWICK_FUZZ)
    add_test(NAME lint_tidy COMMAND ${PROJECT_SOURCE_DIR}/scripts/lint tidy ${PROJECT_BINARY_DIR} fuzz)
else()
    add_test(NAME lint_format COMMAND ${PROJECT_SOURCE_DIR}/scripts/lint format)
    add_test(NAME lint_tidy COMMAND ${PROJECT_SOURCE_DIR}/scripts/lint tidy ${PROJECT_BINARY_DIR})
endif()
set_tests_properties(lint_tidy PROPERTIES LABELS lint)
