/* A host cleanup service that records, at its entry, every register, the
 * stack pointer, the return address and the three arguments, so a test can
 * see exactly what a caller's call through a thunk delivered. */

    .data
    .globl _gEntrySnapshot
_gEntrySnapshot:
    .space 52

    .text
    .globl _RTSetCleanupProc
_RTSetCleanupProc:
    movl %eax, _gEntrySnapshot+0
    movl %ecx, _gEntrySnapshot+4
    movl %edx, _gEntrySnapshot+8
    movl %ebx, _gEntrySnapshot+12
    movl %esi, _gEntrySnapshot+16
    movl %edi, _gEntrySnapshot+20
    movl %ebp, _gEntrySnapshot+24
    movl %esp, _gEntrySnapshot+28
    pushfl
    popl _gEntrySnapshot+48
    movl (%esp), %eax
    movl %eax, _gEntrySnapshot+32
    movl 4(%esp), %eax
    movl %eax, _gEntrySnapshot+36
    movl 8(%esp), %eax
    movl %eax, _gEntrySnapshot+40
    movl 12(%esp), %eax
    movl %eax, _gEntrySnapshot+44
    movl $0x7E57AB1E, %eax
    ret
