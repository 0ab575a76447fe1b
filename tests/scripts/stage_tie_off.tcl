#@ copy: data/tie_ff.mmm
#@ show: tied.mmm
# ff1's clock enable is unconnected: tie_off drives it from the constant ff1_CE_tiesig.
set f [create_factory]
set c [create_cct $f]
read_cct $c tie_ff.mmm
tie_off $c
write_cct $c tied.mmm
