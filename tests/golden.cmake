# Golden files of the test scripts run with `cmake -P`: kor_golden(GOLDEN ACTUAL) fails
# the test when the file ACTUAL differs from the committed file GOLDEN; with
# KOR_UPDATE_GOLDENS set (`make update-goldens`, for a reviewed change) it copies
# ACTUAL over GOLDEN instead.
function(kor_golden golden actual)
    if(NOT "$ENV{KOR_UPDATE_GOLDENS}" STREQUAL "")
        file(COPY_FILE ${actual} ${golden})
        return()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${golden} ${actual}
                    RESULT_VARIABLE diff)
    if(NOT diff EQUAL 0)
        message(FATAL_ERROR "${golden} differs from ${actual}: review the change, then "
                            "`make update-goldens` rewrites the golden file")
    endif()
endfunction()
