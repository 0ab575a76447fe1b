#@ args: --design @SRC@/data/bad_json.qdb -i
