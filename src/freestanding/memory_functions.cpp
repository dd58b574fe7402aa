// The four functions a freestanding C or C++ program must provide: both
// compilers may turn block copies, fills and comparisons into calls to them
// (clang does for a zeroed local array or a copied record), and the DLL links
// no C runtime that would define them. The .def file keeps them out of the
// exports.
//
// The copies and the fill are string instructions: fast on any x86 this runs
// on, and no optimiser can turn them back into a call to the function itself,
// as it may a plain loop. The direction flag is clear on entry (the calling
// convention says so) and clear again on return.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memcpy(void* destination, const void* source, size_t size) {
    void* to = destination;
    __asm__ volatile("rep movsb" : "+D"(to), "+S"(source), "+c"(size) : : "memory");
    return destination;
}

void* memmove(void* destination, const void* source, size_t size) {
    // A destination inside the source (above its start) would overwrite bytes
    // not yet copied going forwards: copy from the last byte down.
    uintptr_t offset =
        reinterpret_cast<uintptr_t>(destination) - reinterpret_cast<uintptr_t>(source);
    if (offset != 0 && offset < size) {
        unsigned char* to = static_cast<unsigned char*>(destination) + size - 1;
        const unsigned char* from = static_cast<const unsigned char*>(source) + size - 1;
        __asm__ volatile("std\n\trep movsb\n\tcld"
                         : "+D"(to), "+S"(from), "+c"(size)
                         :
                         : "memory", "cc");
        return destination;
    }
    return memcpy(destination, source, size);
}

void* memset(void* destination, int value, size_t size) {
    void* to = destination;
    __asm__ volatile("rep stosb" : "+D"(to), "+c"(size) : "a"(value) : "memory");
    return destination;
}

int memcmp(const void* left, const void* right, size_t size) {
    const unsigned char* a = static_cast<const unsigned char*>(left);
    const unsigned char* b = static_cast<const unsigned char*>(right);
    for (size_t i = 0; i < size; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

}  // extern "C"
