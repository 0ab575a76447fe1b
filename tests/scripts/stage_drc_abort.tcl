#@ copy: data/drc.mmm
# The errors of the check stop the run.
set f [create_factory]
set c [create_cct $f]
read_cct $c drc.mmm
logical_drc $c
abort_on_error
