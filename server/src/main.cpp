#include <cstdio>

int main() {
    std::puts("zenlark-gateway");
    return 0;
}
