/* Calls RTSetCleanupProc (the thunk under test) with a known value in every
 * register and the carry flag set, recording the caller's stack pointer at
 * the call, the return point, and the callee-saved registers afterwards. */

    .data
    .globl _gCallerStack
_gCallerStack:
    .long 0
    .globl _gReturnPoint
_gReturnPoint:
    .long thunkReturnPoint
    .globl _gAfterCall
_gAfterCall:
    .space 20   /* ebx, esi, edi, ebp, esp */

    .text
    .globl _callThunkWithSentinels
_callThunkWithSentinels:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl $0x0E0E0E0E, %eax
    movl $0x0C0C0C0C, %ecx
    movl $0x0D0D0D0D, %edx
    movl $0x0B0B0B0B, %ebx
    movl $0x05050505, %esi
    movl $0x0D1D1D1D, %edi
    movl $0x0B9B9B9B, %ebp
    pushl $0xC3C3C3C3
    pushl $0xB2B2B2B2
    pushl $0xA1A1A1A1
    movl %esp, _gCallerStack
    stc
    call _RTSetCleanupProc
thunkReturnPoint:
    movl %ebx, _gAfterCall+0
    movl %esi, _gAfterCall+4
    movl %edi, _gAfterCall+8
    movl %ebp, _gAfterCall+12
    movl %esp, _gAfterCall+16
    addl $12, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
