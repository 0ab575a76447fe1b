#@ args: --design @SRC@/data/no_view.qdb -i
