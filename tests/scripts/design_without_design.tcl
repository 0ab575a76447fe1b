#@ args: --design @SRC@/data/no_design.qdb -i
