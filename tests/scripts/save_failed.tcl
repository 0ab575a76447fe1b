#@ args: --design @SRC@/data/bad_json.qdb --output nodir/out.qdb -s @SCRIPT@
# A result that could not be saved is found before the design is read (this one
# does not parse), not after the whole run.
