#@ args: --design @SRC@/data/small_design.qdb --output @SRC@/data -s @SCRIPT@
