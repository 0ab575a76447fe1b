#@ args: --help
