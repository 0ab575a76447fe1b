#@ args: --design small_design.qdb -s @SCRIPT@
#@ copy: data/small_design.qdb
#@ show: small_design.qdb small_design_map.qdb
