// The host mapping program (a stub until the map manager arrives).
#include <cstdio>

int main() {
    std::puts("kormap: technology mapper (korplatform, korcircuit, kortasks foundations)");
    return 0;
}
