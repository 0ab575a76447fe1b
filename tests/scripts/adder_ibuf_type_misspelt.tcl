#@ args: --design full_adder.qdb -s @SRC@/../../examples/flow/flow.tcl
#@ copy: ../../examples/logical/full_adder.qdb
#@ edit: full_adder.qdb /"id": 50,/,/"IBUF"/s/"IBUF"/"IBUFF"/
#@ summary: full_adder_map.qdb
