# With OPTION: run "qdmtool OPTION" (--help, --version), require exit status 0, a
# match of EXPECT on stdout and nothing on stderr.
# With WORK: copy FILE to WORK, run "qdmtool canon" on it and require an identical file.
# With WORK and EXPECT: the same, but canon must refuse the file (EXPECT on stderr).
# With EXPECT: run "qdmtool check FILE", require exit status 1, a match of EXPECT
# on stderr and nothing on stdout.
# With SUMMARY: run "qdmtool summary FILE" into WORK, require exit status 0, nothing
# on stderr and the golden file SUMMARY (see golden.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/../golden.cmake)
if(OPTION)
    execute_process(COMMAND ${TOOL} ${OPTION} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT "${err}" STREQUAL "" OR NOT out MATCHES "${EXPECT}")
        message(FATAL_ERROR "unexpected: status ${rc}, stderr '${err}', stdout:\n${out}")
    endif()
elseif(SUMMARY)
    execute_process(COMMAND ${TOOL} summary ${FILE} RESULT_VARIABLE rc OUTPUT_FILE ${WORK}
                    ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT "${err}" STREQUAL "")
        message(FATAL_ERROR "unexpected: status ${rc}, stderr '${err}'")
    endif()
    kor_golden(${SUMMARY} ${WORK})
elseif(WORK)
    configure_file(${FILE} ${WORK} COPYONLY)
    execute_process(COMMAND ${TOOL} canon ${WORK} RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(EXPECT AND (rc EQUAL 0 OR NOT err MATCHES "${EXPECT}"))
        message(FATAL_ERROR "qdmtool canon did not refuse the file: status ${rc}, '${err}'")
    elseif(NOT EXPECT AND NOT rc EQUAL 0)
        message(FATAL_ERROR "qdmtool canon failed (${rc}): ${err}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FILE} ${WORK} RESULT_VARIABLE diff)
    if(NOT diff EQUAL 0)
        message(FATAL_ERROR "${FILE} is not canonical: qdmtool canon changed it")
    endif()
else()
    execute_process(COMMAND ${TOOL} check ${FILE} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    if(NOT rc EQUAL 1 OR NOT "${out}" STREQUAL "" OR NOT err MATCHES "${EXPECT}")
        message(FATAL_ERROR "unexpected: status ${rc}, stdout '${out}', stderr '${err}'")
    endif()
    message(STATUS "${err}")
endif()
