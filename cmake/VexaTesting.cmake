# vexa_add_test(<name> SOURCES ... [LIBS ...] [GUI] [MAP] [TIMEOUT s])
#
# One executable per unit. The environment is set here so no test repeats it:
#  - core tests (default) and GUI tests run on the offscreen platform;
#  - MAP tests need WebGL, so they run under Xvfb with the GPU blocklist ignored and
#    without the offscreen platform (offscreen has no WebGL; offscreen plus a display crashes
#    the web engine). The runner script turns the web engine sandbox off only for root.
set(VEXA_SHARED_DIR ${CMAKE_SOURCE_DIR}/../shared CACHE PATH "Shared fixtures (GPX corpus)")
set(VEXA_TEST_RUNNER ${CMAKE_SOURCE_DIR}/tests/support/run-test.sh)

function(vexa_add_test name)
    cmake_parse_arguments(T "GUI;MAP" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    set(libs vexa_test_support Qt6::Test ${T_LIBS})
    if(T_GUI OR T_MAP)
        list(APPEND libs vexa_gui_test_support)
    endif()
    target_link_libraries(${name} PRIVATE ${libs})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    if(T_MAP)
        set(mode map)
    else()
        set(mode offscreen)
    endif()
    add_test(NAME ${name} COMMAND ${VEXA_TEST_RUNNER} ${mode} $<TARGET_FILE:${name}>)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "VEXA_SHARED_DIR=${VEXA_SHARED_DIR};VEXA_RESOURCE_DIR=${VEXA_RESOURCE_DIR};VEXA_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data")
    add_dependencies(${name} vexa_resources)
endfunction()
