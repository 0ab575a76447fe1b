#@ args: --design full_adder.qdb -s @SRC@/../../examples/flow/flow.tcl
#@ copy: ../../examples/logical/full_adder.qdb
#@ summary: full_adder_map.qdb
