# Cross-compiles for 32-bit Windows with clang and lld against the same
# mingw-w64 headers and libraries, and the same libstdc++, as
# mingw-i686.cmake; Wine runs what is built.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VOVEVED_TARGET i686-w64-mingw32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_ASM_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${VOVEVED_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${VOVEVED_TARGET})
set(CMAKE_ASM_COMPILER_TARGET ${VOVEVED_TARGET})
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_SYSROOT /usr/${VOVEVED_TARGET})
set(CMAKE_FIND_ROOT_PATH /usr/${VOVEVED_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# clang does not find the posix GCC's folder by itself (it cannot read the
# version "12-posix"), so its libstdc++ headers, libgcc and crtbegin.o are
# named here. crtbegin.o must be GCC's: it registers the DWARF unwind tables
# that libstdc++'s exceptions walk; mingw-w64's own is empty.
execute_process(COMMAND ${VOVEVED_TARGET}-gcc-posix -print-libgcc-file-name
    OUTPUT_VARIABLE VOVEVED_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(VOVEVED_GCC_DIR ${VOVEVED_LIBGCC} DIRECTORY)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${VOVEVED_GCC_DIR}/include/c++
    ${VOVEVED_GCC_DIR}/include/c++/${VOVEVED_TARGET} ${VOVEVED_GCC_DIR}/include/c++/backward)
# The posix libstdc++ runs its threads on winpthreads, which GCC's driver
# links by itself; lld takes from it only what a program uses.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -B${VOVEVED_GCC_DIR} -L${VOVEVED_GCC_DIR} -lpthread")
endforeach()

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
