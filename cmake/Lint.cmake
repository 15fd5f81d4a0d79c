# Formatting and static analysis of the project's own files, as tests of the CI build.
add_test(NAME lint_format COMMAND ${PROJECT_SOURCE_DIR}/scripts/lint format)
add_test(NAME lint_tidy COMMAND ${PROJECT_SOURCE_DIR}/scripts/lint tidy ${PROJECT_BINARY_DIR})
set_tests_properties(lint_format lint_tidy PROPERTIES LABELS lint)
