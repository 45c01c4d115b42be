// Holds a file open, as another program would, until it is ended:
//
//   hold_file.exe <path> none|read-write
//
// "none" lets no one else open the file (a running copy of a program that predates the
// installer's mutex); "read-write" lets others read and write it but not delete it (a virus
// scanner, an indexer). Prints "held" once the file is open.
#include <stdio.h>
#include <string.h>
#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: hold_file.exe <path> none|read-write\n");
        return 2;
    }
    const DWORD share = strcmp(argv[2], "none") == 0 ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, share, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "hold_file.exe: cannot open %s: error %lu\n", argv[1], GetLastError());
        return 1;
    }
    printf("held\n");
    fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
