#@ args: --design small_design.qdb --output ./small_design.qdb -i
#@ copy: data/small_design.qdb
#@ show: small_design.qdb
