create_factory; set d [create_doodle]; add_doodle_frag $d ff FDCE_I0; dump_cct $d
