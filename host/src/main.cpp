#include <cstdio>

int main() {
    std::puts("zenlark");
    return 0;
}
