#@ args: --design nope.qdb -i
