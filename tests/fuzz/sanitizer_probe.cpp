// Overflows a signed addition on purpose. In a sanitizer or fuzz build the
// undefined-behaviour check must end the process at once; if it comes back
// and prints "survived", findings are being reported and run past.
#include <climits>
#include <cstdio>

int main(int argc, char**)
{
    volatile int top = INT_MAX;
    const int sum = top + argc;
    std::printf("survived (%d)\n", sum);
    return 0;
}
