# An aborted run saves nothing.
set f [create_factory]
set c [create_cct $f]
read_qdm $c
test_error
abort_on_error
