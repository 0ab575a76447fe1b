#@ args: --design @SRC@/data/tie_inverted_controls.qdb --output out.qdb -s @SCRIPT@
#@ summary: out.qdb
# Two flip-flops whose clear (ff1) and clock enable (ff2) are unconnected and
# inverted: after tie_off each still sees its dangle value (clear 0, enable 1), so
# the mapped design computes what the design does.
set f [create_factory]
set c [create_cct $f]
read_qdm $c
tie_off $c
write_qdm $c
