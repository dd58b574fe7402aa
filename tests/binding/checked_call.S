/* int32_t callChecked(void* function, uint32_t seed, uint32_t record[6],
 *                     uint32_t a0, uint32_t a1, uint32_t a2)
 *
 * Calls the cdecl function(a0, a1, a2) with every callee-saved register
 * holding a value derived from seed, and records into the caller's record
 * (nothing shared, so any number of threads may use it at once): [0] the
 * stack pointer at the call, [1..4] ebx, esi, edi and ebp after it, [5] the
 * stack pointer after it. Returns what the function returned. */

    .text
    .globl _callChecked
_callChecked:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %eax         /* function */
    movl 24(%esp), %ecx         /* seed */
    movl 28(%esp), %edx         /* record */
    pushl %edx                  /* found again above the arguments */
    pushl 44(%esp)              /* a2; each push brings the next one to 44 */
    pushl 44(%esp)              /* a1 */
    pushl 44(%esp)              /* a0 */
    movl %ecx, %ebx
    xorl $0x0B0B0B0B, %ebx
    movl %ecx, %esi
    xorl $0x05050505, %esi
    movl %ecx, %edi
    xorl $0x0D1D1D1D, %edi
    movl %ecx, %ebp
    xorl $0x0B9B9B9B, %ebp
    movl %esp, (%edx)
    call *%eax
    movl 12(%esp), %edx
    movl %ebx, 4(%edx)
    movl %esi, 8(%edx)
    movl %edi, 12(%edx)
    movl %ebp, 16(%edx)
    movl %esp, 20(%edx)
    addl $16, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
