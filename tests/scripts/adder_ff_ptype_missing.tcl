#@ args: --design full_adder.qdb -s @SRC@/../../examples/flow/flow.tcl
#@ copy: ../../examples/logical/full_adder.qdb
#@ edit: full_adder.qdb /"id": 84,/s/ "ptype": 3,//
#@ show: full_adder_map.qdb
