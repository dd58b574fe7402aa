// The compiler may emit calls to these for block copies and fills; the DLL
// links no C runtime, so it brings its own.
#include <stddef.h>

extern "C" {

void* memcpy(void* destination, const void* source, size_t size) {
    void* d = destination;
    asm volatile("rep movsb" : "+D"(d), "+S"(source), "+c"(size) : : "memory");
    return destination;
}

void* memset(void* destination, int value, size_t size) {
    void* d = destination;
    asm volatile("rep stosb" : "+D"(d), "+c"(size) : "a"(value) : "memory");
    return destination;
}

}  // extern "C"
