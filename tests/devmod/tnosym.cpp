// A device module without the map manager's entry point.
extern "C" int kordev_tnosym_marker() {
    return 1;
}
