#@ args: --design full_adder.qdb -s @SRC@/../../examples/flow/flow.tcl
#@ copy: ../../examples/logical/full_adder.qdb
#@ edit: full_adder.qdb s/"name": "b_pad"/"name": "a_pad"/
#@ show: full_adder_map.qdb
