/* Calls a cdecl function with its arguments copied onto a stack whose
 * pointer, at the call, is a chosen multiple of 4 plus a multiple of 16:
 * what a foreign caller (the host, DirectInput) may hand the library. */

    .text
/* uint32_t callWithStackAt(void* function, uint32_t residue,
 *                          uint32_t count, const uint32_t* arguments) */
    .globl _callWithStackAt
_callWithStackAt:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    movl 16(%ebp), %ecx         /* count */
    leal 16(,%ecx,4), %eax
    subl %eax, %esp
    andl $-16, %esp
    addl 12(%ebp), %esp         /* residue: 0, 4, 8 or 12 */
    movl 20(%ebp), %esi
    movl %esp, %edi
    cld
    rep movsl
    call *8(%ebp)
    leal -8(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebp
    ret
