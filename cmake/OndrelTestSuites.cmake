# Registers each test suite of a test program as one CTest test. A program built with the
# sanitizers takes about a third of a second to start, longer than most of its tests take to run,
# so one process per test spent most of the suite's time starting programs. The suites are listed
# when CTest starts, as the program is then built and runs in CTest's environment.
function(ondrel_add_test_suites target)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    set(template [[
set(program "$<TARGET_FILE:@target@>")
execute_process(COMMAND "${program}" --gtest_list_tests
    WORKING_DIRECTORY "@CMAKE_CURRENT_BINARY_DIR@" TIMEOUT 60
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    # A program that cannot list its tests fails as a test of its own, with its reason.
    add_test("@target@" "${program}" --gtest_list_tests)
    return()
endif()
# Only the unindented lines name suites; the values after "#" may hold list separators.
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.")
        set(suite "${CMAKE_MATCH_1}")
        add_test("@target@.${suite}" "${program}" "--gtest_filter=${suite}.*")
        set_tests_properties("@target@.${suite}" PROPERTIES
            WORKING_DIRECTORY "@CMAKE_CURRENT_BINARY_DIR@")
    endif()
endforeach()
]])
    string(CONFIGURE "${template}" content @ONLY)
    file(GENERATE OUTPUT "${script}" CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
