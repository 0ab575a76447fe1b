# A committed generated file (COMMITTED) is what its generator (GEN) writes,
# byte for byte, and qdmtool reads it without complaint.
include(${CMAKE_CURRENT_LIST_DIR}/golden.cmake)
get_filename_component(gen_name ${GEN} NAME)
execute_process(COMMAND ${GEN} ${WORK} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${gen_name} failed (${rc}): ${err}")
endif()
kor_golden(${COMMITTED} ${WORK})
execute_process(COMMAND ${TOOL} check ${COMMITTED} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "qdmtool check failed (${rc}): ${err}")
endif()
