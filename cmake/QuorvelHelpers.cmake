# Shared build settings and small helpers, so every target gets the same warnings and layout.

set(QUORVEL_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Wnon-virtual-dtor
    -Woverloaded-virtual -Wswitch-enum)

# The matching engine compares doubles exactly; keep floating point strict everywhere.
set(QUORVEL_FP_FLAGS -ffp-contract=off)

function(quorvel_target_defaults target)
    target_compile_options(${target} PRIVATE ${QUORVEL_WARNING_FLAGS} ${QUORVEL_FP_FLAGS})
    if(QUORVEL_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(QUORVEL_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()

# add_core_library(name SOURCES ... DEPENDS ... [PUBLIC_DEPENDS ...])
# A Qt-free static library under src/core/<name>; targets are named qv_<name>.
function(add_core_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PUBLIC_DEPENDS" ${ARGN})
    add_library(qv_${name} STATIC ${ARG_SOURCES})
    target_include_directories(qv_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src/core")
    target_link_libraries(qv_${name} PUBLIC ${ARG_PUBLIC_DEPENDS} PRIVATE ${ARG_DEPENDS})
    quorvel_target_defaults(qv_${name})
endfunction()

# add_core_test(name SOURCES ... DEPENDS ...)
# One GoogleTest executable per subsystem; each test case is registered with CTest.
function(add_core_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} qv_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    quorvel_target_defaults(${name})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QUORVEL_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
endfunction()
