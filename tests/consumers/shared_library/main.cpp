// calculate <a> <+|-|*|/> <b>: prints what libcalculator.so makes of it.
#include <cstdio>

#include "calculator.h"

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fputs("usage: calculate <a> <+|-|*|/> <b>\n", stderr);
        return 2;
    }
    std::puts(calculatorLogLine(argv[1], argv[2][0], argv[3]).c_str());
    return 0;
}
