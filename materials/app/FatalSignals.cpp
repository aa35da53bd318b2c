#include "materials/app/FatalSignals.h"

#include "platform/AddressSanitizer.h"

#include <csignal>
#include <cstring>

#include <execinfo.h>
#include <unistd.h>

namespace materials {

namespace {

// Written from the handler: only write(2), no allocation, no formatting of the C library.
char prefix[64];
std::size_t prefixLength = 0;

void write2(const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written <= 0) return;
        text += written;
        length -= std::size_t(written);
    }
}

void write2(const char* text) { write2(text, std::strlen(text)); }

const char* nameOf(int number) {
    switch (number) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGTERM: return "SIGTERM";
    default: return "a signal";
    }
}

void onFatalSignal(int number) {
    write2(prefix, prefixLength);
    write2(nameOf(number));
    write2(", the stack of the thread that met it:\n");
    void* frames[64];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), STDERR_FILENO);
    // The handler was reset on entry (SA_RESETHAND): the signal ends the process as it would have without it.
    ::raise(number);
}

}  // namespace

void SayFatalSignals() {
    // "materials[<pid>]: ended by " written once now; the handler only copies it.
    char digits[24];
    std::size_t count = 0;
    for (long pid = long(::getpid()); pid > 0 && count < sizeof digits; pid /= 10) digits[count++] = char('0' + pid % 10);
    const char head[] = "materials[";
    const char tail[] = "]: ended by ";
    std::memcpy(prefix, head, sizeof head - 1);
    prefixLength = sizeof head - 1;
    while (count > 0) prefix[prefixLength++] = digits[--count];
    std::memcpy(prefix + prefixLength, tail, sizeof tail - 1);
    prefixLength += sizeof tail - 1;
    // backtrace() loads its unwinder on its first call, which must not happen inside a handler.
    void* warm[1];
    (void)::backtrace(warm, 1);
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    const int fatal[] = {SIGABRT, SIGTERM, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
    for (const int number : fatal) {
#if defined(SUITE_ADDRESS_SANITIZER)
        // The sanitizer reports faults itself, with more than a stack.
        if (number != SIGABRT && number != SIGTERM) continue;
#endif
        ::sigaction(number, &action, nullptr);
    }
}

}  // namespace materials
