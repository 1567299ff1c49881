# Every test a folder adds by name carries a label (model, gl, e2e or
# package), so that a packager's `ctest -L model` and the display fixture's
# rule see it; the discovered GoogleTest tests get theirs from their file.
# Called at the end of each folder that adds tests by name, since CMake reads
# test properties only in the folder that made the test.
function(varnholt_require_test_labels)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test ${tests})
        get_test_property(${test} LABELS labels)
        if(NOT labels)
            message(FATAL_ERROR "test ${test} has no label: give it model, gl, e2e or package "
                "(and FIXTURES_REQUIRED x_session when it needs X)")
        endif()
    endforeach()
endfunction()
