#@ args: --bogus
