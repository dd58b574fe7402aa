/* For measurement only: the host thunk's tail as it would be if it left
 * through a jump instead of a return. The entry it jumps to goes through one
 * process-wide word, so another thread binding in between could send this
 * call to its module: the shipped thunk does not do this. */

    .data
jumpTarget:
    .long 0

    .text
    .globl _RTSetCleanupProcByJump
_RTSetCleanupProcByJump:
    pushl $_gRTSetCleanupProcStub
    pushfl
    cld
    pushl %eax
    pushl %ecx
    pushl %edx
    pushl 16(%esp)
    call _bindHostEntry
    addl $4, %esp
    movl %eax, jumpTarget
    popl %edx
    popl %ecx
    popl %eax
    popfl
    leal 4(%esp), %esp          /* drops the stub without touching the flags */
    jmp *jumpTarget
