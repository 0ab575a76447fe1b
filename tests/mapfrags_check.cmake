# The committed cell-model library is what its generator writes, byte for byte,
# and qdmtool reads it without complaint.
execute_process(COMMAND ${GEN} ${WORK} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "mkmapfrags failed (${rc}): ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${COMMITTED} ${WORK} RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${COMMITTED} differs from what mkmapfrags writes: regenerate it")
endif()
execute_process(COMMAND ${TOOL} check ${COMMITTED} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "qdmtool check failed (${rc}): ${err}")
endif()
