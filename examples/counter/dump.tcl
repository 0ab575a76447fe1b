# Reads the design that kormap registered with --design into a circuit and
# prints the circuit's text dump (docs/circuit-text-dump.md):
#     kormap --design examples/counter/counter.qdb -s examples/counter/dump.tcl
set factory [create_factory]
set cct [create_cct $factory]
read_qdm $cct
dump_cct $cct
