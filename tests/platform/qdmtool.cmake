# CTest checks of qdmtool: "--help" and "--version" answer on stdout, canonical files survive
# "canon" byte for byte, "check" reports a syntax error and a content error with
# their locations, "summary" gives the counts and both correlation checks of a
# mapped file (one with an unclaimed leaf block and a stray pin member, one clean,
# one whose logical top block has no children), and the blocks by kind and the LUT
# depth (kinds: a logical view with every primitive, a hard macro and an equation, a
# physical view whose LUT chain crosses a group block and ends in a loop, and the
# hard macro's cell, which the correlation names).
set(QDM_DATA ${CMAKE_CURRENT_SOURCE_DIR}/platform/data)
file(GLOB QDM_CANON_FILES CONFIGURE_DEPENDS ${QDM_DATA}/good/*.qdb ${CMAKE_SOURCE_DIR}/examples/*.qdb
     ${CMAKE_SOURCE_DIR}/examples/*/*.qdb ${CMAKE_SOURCE_DIR}/tests/scripts/data/*.lnm)
foreach(file ${QDM_CANON_FILES})
    get_filename_component(name ${file} NAME_WE)
    add_test(NAME qdmtool.canon.${name}
        COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:qdmtool> -DFILE=${file}
                -DWORK=${CMAKE_CURRENT_BINARY_DIR}/qdmtool_canon_${name}.qdb
                -P ${CMAKE_CURRENT_SOURCE_DIR}/platform/qdmtool_run.cmake)
endforeach()
add_test(NAME qdmtool.check.truncated
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:qdmtool> -DFILE=${QDM_DATA}/bad/truncated.qdb
            "-DEXPECT=truncated\\.qdb:[0-9]+:[0-9]+: "
            -P ${CMAKE_CURRENT_SOURCE_DIR}/platform/qdmtool_run.cmake)
add_test(NAME qdmtool.check.direction7
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:qdmtool> -DFILE=${QDM_DATA}/bad/direction7.qdb
            "-DEXPECT=direction7\\.qdb: /designs/0/views/0/top/blocks/0/pins/1/dir: "
            -P ${CMAKE_CURRENT_SOURCE_DIR}/platform/qdmtool_run.cmake)
# A file canon cannot read stays as it is.
add_test(NAME qdmtool.canon.duplicate_member
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:qdmtool>
            -DFILE=${QDM_DATA}/bad/duplicate_member.qdb
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/qdmtool_canon_duplicate_member.qdb
            "-DEXPECT=duplicate_member\\.qdb: /designs: duplicate member"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/platform/qdmtool_run.cmake)
foreach(name clean unclaimed_stray kinds empty_top)
    add_test(NAME qdmtool.summary.${name}
        COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:qdmtool>
                -DFILE=${QDM_DATA}/summary/${name}.qdb -DSUMMARY=${QDM_DATA}/summary/${name}.out
                -DWORK=${CMAKE_CURRENT_BINARY_DIR}/qdmtool_summary_${name}.out
                -P ${CMAKE_CURRENT_SOURCE_DIR}/platform/qdmtool_run.cmake)
endforeach()
add_test(NAME qdmtool.help
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:qdmtool> -DOPTION=--help
            "-DEXPECT=^usage: qdmtool check FILE\\.\\.\\. +report"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/platform/qdmtool_run.cmake)
add_test(NAME qdmtool.version
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:qdmtool> -DOPTION=--version
            "-DEXPECT=^qdmtool [0-9]+\\.[0-9]+\n$"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/platform/qdmtool_run.cmake)
