/* Thunks for host functions. Each entry pushes its stub and continues into
 * the shared tail, which binds the stub without disturbing anything the
 * caller passed (registers, flags, stack arguments) and then transfers to
 * the host function with the stack exactly as the caller left it, so the
 * host sees the caller's arguments and returns straight to the caller. */

    .text

    .globl _RTSetCleanupProc
_RTSetCleanupProc:
    pushl $_gRTSetCleanupProcStub
    jmp hostThunkTail

/* On entry: stub, caller's return address, caller's arguments. */
hostThunkTail:
    pushfl
    cld                         /* the binder's string copies run forwards; popfl restores */
    pushl %eax
    pushl %ecx
    pushl %edx
    pushl 16(%esp)              /* the stub */
    call _bindHostEntry
    addl $4, %esp
    movl %eax, 16(%esp)         /* the stub's slot now holds this thread's entry */
    popl %edx
    popl %ecx
    popl %eax
    popfl
    /* Leave through the slot: popping it leaves the caller's own frame, and
     * no return address of ours is pushed. A jump would need the entry in a
     * register (all of them are the caller's) or in a process-wide word,
     * where another thread binding in between could send this call to its
     * module; the slot is this call's own. The return is mispredicted;
     * voveved-thunk-bench (bench/thunk_bench.cpp) measures what that costs
     * against a jump, on a call made once per setup and a few times per
     * teardown. */
    ret
