#@ args: --design @SRC@/../../examples/flow/accum.qdb --output accum_map.qdb -s @SRC@/../../examples/flow/flow.tcl
#@ summary: accum_map.qdb
#@ trashcans: accum_map.qdb
