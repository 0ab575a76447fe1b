#@ args: --device TNULL
#@ env: KOR_DEVICE_PATH=/nonexistent:@B@/tests/devmod
