#@ args: --design a.qdb --design b.qdb
