#@ args: --design small_design.qdb --output out.qdb -s @SCRIPT@
#@ copy: data/small_design.qdb
#@ show: out.qdb small_design_map.qdb
puts [file exists out.qdb]
