// Context switch of the fiber layer (x86-64 System V).
//
// qvl_fiber_swap(FiberContext* save, const FiberContext* load)
//   Stores the caller's resume point, stack pointer, callee-saved registers,
//   MXCSR and x87 control word into *save, then continues at *load. Of
//   MXCSR only the control bits are switched; the sticky flags stay.
//   Layout: 0 rip, 8 rsp, 16 rbx, 24 rbp, 32 r12, 40 r13, 48 r14, 56 r15,
//   64 mxcsr (32-bit), 68 x87 control word (16-bit).
//
// qvl_fiber_start
//   First resume point of a fresh context: rbx holds the argument, r12 the
//   function. The function must never return.

        .text
        .globl  qvl_fiber_swap
        .type   qvl_fiber_swap, @function
        .p2align 4
qvl_fiber_swap:
        .cfi_startproc
        movq    (%rsp), %rax            // our return address
        leaq    8(%rsp), %rdx           // sp as it will be after the return
        movq    %rax, 0(%rdi)
        movq    %rdx, 8(%rdi)
        movq    %rbx, 16(%rdi)
        movq    %rbp, 24(%rdi)
        movq    %r12, 32(%rdi)
        movq    %r13, 40(%rdi)
        movq    %r14, 48(%rdi)
        movq    %r15, 56(%rdi)
        stmxcsr 64(%rdi)
        fnstcw  68(%rdi)

        movq    16(%rsi), %rbx
        movq    24(%rsi), %rbp
        movq    32(%rsi), %r12
        movq    40(%rsi), %r13
        movq    48(%rsi), %r14
        movq    56(%rsi), %r15
        // Loading MXCSR and the x87 control word is slow; skip it when the
        // target context uses the control settings that are current already.
        // Only MXCSR's control bits (DAZ, exception masks, rounding, FTZ)
        // belong to a context: the sticky exception flags in bits 0-5 are
        // set by almost any inexact operation and stay with the thread, or
        // the comparison would fail on every switch.
        movl    64(%rdi), %eax
        movl    64(%rsi), %ecx
        xorl    %eax, %ecx
        testl   $-64, %ecx
        jz      1f
        xorl    %eax, %ecx              // the target's value again
        andl    $63, %eax               // keep the current sticky flags
        andl    $-64, %ecx
        orl     %ecx, %eax
        movl    %eax, -8(%rsp)          // red zone: still on the caller's stack
        ldmxcsr -8(%rsp)
1:      movw    68(%rdi), %ax
        cmpw    68(%rsi), %ax
        je      2f
        fldcw   68(%rsi)
2:      movq    8(%rsi), %rsp
        jmpq    *0(%rsi)
        .cfi_endproc
        .size   qvl_fiber_swap, .-qvl_fiber_swap

        .globl  qvl_fiber_start
        .type   qvl_fiber_start, @function
        .p2align 4
qvl_fiber_start:
        .cfi_startproc
        // The outermost frame of a fiber: unwinders and debuggers stop here.
        .cfi_undefined rip
        movq    %rbx, %rdi
        callq   *%r12
        ud2
        .cfi_endproc
        .size   qvl_fiber_start, .-qvl_fiber_start

        .section .note.GNU-stack,"",@progbits
