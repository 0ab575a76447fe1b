#@ args: --design full_adder.qdb -s @SRC@/../../examples/flow/flow.tcl
#@ copy: ../../examples/logical/full_adder.qdb
#@ edit: full_adder.qdb /"id": 83,/s/"ptype": 0/"ptype": 6/
#@ edit: full_adder.qdb /"id": 84,/s/"ptype": 3/"ptype": 6/
#@ show: full_adder_map.qdb
