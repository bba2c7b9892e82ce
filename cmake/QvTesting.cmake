# One test executable per code folder: tests/<area>/<folder>/*.cpp becomes
# test_<area>_<folder>, labelled "<area>/<folder>" so that
# `ctest -L <area>/<folder>` runs exactly that folder's tests.
include(GoogleTest)

# Under the sanitizers every report ends the process that made it (a test or
# a program it started) with its stack, so that the test fails. Memory that
# outside libraries keep for the life of the process is no leak of ours.
set(QV_SANITIZER_TEST_ENV)
if(QV_SANITIZE OR QV_FUZZ)
  set(QV_SANITIZER_TEST_ENV "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/sanitizers/lsan-outside.supp:print_suppressions=0")
endif()

function(qv_add_test_folder folder)
  cmake_parse_arguments(ARG "" "" "LIBS;ENV;PROPERTIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" name "${folder}")
  set(target test_${name})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  # Test files share heavy headers (gtest, the engine's values, Qt) whose
  # inline code every file compiles again: compiling them in batches of
  # eight, with line tables only as debug information for the tests' own
  # code, takes a fraction of the time. Failures and sanitizer reports
  # still name file and line.
  qv_compile_in_batches(${target})
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
  # The discovered tests' properties travel as one flat list, so a list
  # value would keep only its first element: each variable gets its own
  # ENVIRONMENT entry, which CTest adds up.
  set(env_properties)
  foreach(var IN ITEMS "QV_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data"
                       "QV_BUILD_DIR=${PROJECT_BINARY_DIR}" ${ARG_ENV} ${QV_SANITIZER_TEST_ENV})
    list(APPEND env_properties ENVIRONMENT "${var}")
  endforeach()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      LABELS "${folder}"
      TIMEOUT 300
      ${env_properties}
      ${ARG_PROPERTIES})
endfunction()
