# library_add_gtest(<target> SOURCES ... [LIBS ...] [TIMEOUT seconds] [GUI])
# One GoogleTest executable run as one CTest test with a time-out. The shared test main gives the
# process its own data home and runtime folder, so tests running in parallel never share a data
# folder or the instance lock. GUI selects the QApplication main (widgets and web views).
function(library_add_gtest target)
    cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 180)
    endif()
    add_executable(${target} ${ARG_SOURCES})
    if(ARG_GUI)
        target_link_libraries(${target} PRIVATE test_main_gui)
    else()
        target_link_libraries(${target} PRIVATE test_main_core)
    endif()
    target_link_libraries(${target} PRIVATE test_support project_warnings GTest::gtest GTest::gmock
                                            ${ARG_LIBS})
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# A test that starts the reference-service executable: it is built first, and the test knows
# where it is.
function(library_use_reference_service target)
    target_compile_definitions(${target}
        PRIVATE REFERENCE_SERVICE_EXECUTABLE="$<TARGET_FILE:reference-service>")
    add_dependencies(${target} reference-service)
endfunction()
