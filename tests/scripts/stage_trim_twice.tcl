#@ copy: data/stages.mmm
# A second gather_constants on one circuit finds GLOBAL_LOGIC0 taken.
set c [create_doodle]
read_cct $c stages.mmm
gather_constants $c
gather_constants $c
