#@ args: --design modular.qdb
#@ copy: data/modular.qdb
#@ show: modular.qdb modular_map.qdb
