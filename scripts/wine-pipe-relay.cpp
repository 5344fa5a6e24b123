// Starts a Windows program the way a Windows chess interface does: its
// standard input is an anonymous pipe made by CreatePipe (which PeekNamedPipe
// can examine), fed from this relay's own standard input; its standard output
// and error are this relay's. Under wine the relay's own input is a host pipe
// that PeekNamedPipe cannot examine, so the relay stands between the two.
// Usage: wine-pipe-relay.exe program.exe. Exit status: the program's.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wine-pipe-relay.exe program.exe\n");
        return 2;
    }
    SECURITY_ATTRIBUTES inherit = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_in = nullptr, feed = nullptr;
    if (!CreatePipe(&child_in, &feed, &inherit, 0)) return 3;
    SetHandleInformation(feed, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA start;
    std::memset(&start, 0, sizeof start);
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = child_in;
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child;
    char command[1024];
    std::snprintf(command, sizeof command, "\"%s\"", argv[1]);
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                        &child))
        return 4;
    CloseHandle(child_in);

    // Copies until the relay's input ends or the program stops reading.
    HANDLE source = GetStdHandle(STD_INPUT_HANDLE);
    char chunk[4096];
    DWORD got = 0, put = 0;
    while (ReadFile(source, chunk, sizeof chunk, &got, nullptr) && got > 0)
        if (!WriteFile(feed, chunk, got, &put, nullptr)) break;
    CloseHandle(feed);

    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    return int(status);
}
