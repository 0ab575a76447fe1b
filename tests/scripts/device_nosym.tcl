#@ args: --device TNOSYM
#@ env: KOR_DEVICE_PATH=/nonexistent:@B@/tests/devmod
