#@ args: --design vote.qdb -s @SRC@/../../examples/flow/flow.tcl
#@ copy: ../../examples/logical/vote.qdb
#@ summary: vote_map.qdb
