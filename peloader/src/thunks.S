/* SPDX-License-Identifier: BSL-1.0 */
# Transitions between the loader's code and module code that no C++ compiler
# can express: guarded calls that can be resumed, calls of a function's catch
# and cleanup blocks with that function's frame pointer, jumps to a catch's
# continuation, and the entry of the C++ frame handler, which receives its
# function information in EAX.
#include "layout.h"

        .text

# int pel_guarded_call(struct guard* g, void (*fn)(void*), void* arg)
        .globl  pel_guarded_call
        .type   pel_guarded_call, @function
pel_guarded_call:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    8(%ebp), %eax
        movl    %esp, PEL_GUARD_SAVED_ESP(%eax)
        movl    %fs:PEL_TIB_EXCEPTION_LIST, %ecx
        movl    %ecx, PEL_GUARD_NEXT(%eax)
        movl    %eax, %fs:PEL_TIB_EXCEPTION_LIST
        subl    $12, %esp               # keep the host's 16-byte alignment
        pushl   16(%ebp)
        call    *12(%ebp)
        movl    8(%ebp), %eax
        movl    PEL_GUARD_NEXT(%eax), %ecx
        movl    %ecx, %fs:PEL_TIB_EXCEPTION_LIST
        xorl    %eax, %eax
.Lguard_return:
        leal    -12(%ebp), %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret
        .size   pel_guarded_call, .-pel_guarded_call

# void pel_guard_resume(struct guard* g): pel_guarded_call(g, ...) returns 1
        .globl  pel_guard_resume
        .type   pel_guard_resume, @function
pel_guard_resume:
        movl    4(%esp), %eax
        movl    PEL_GUARD_NEXT(%eax), %ecx
        movl    %ecx, %fs:PEL_TIB_EXCEPTION_LIST
        movl    PEL_GUARD_SAVED_ESP(%eax), %esp
        leal    12(%esp), %ebp          # above the three registers kept
        movl    $1, %eax
        jmp     .Lguard_return
        .size   pel_guard_resume, .-pel_guard_resume

# void* pel_call_funclet(const void* funclet, void* frame)
# A funclet runs with EBP set to its function's frame and may use every
# register, so all of the caller's are kept.
        .globl  pel_call_funclet
        .type   pel_call_funclet, @function
pel_call_funclet:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    20(%esp), %eax
        movl    24(%esp), %ebp
        call    *%eax
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret
        .size   pel_call_funclet, .-pel_call_funclet

# void pel_jump_to(const void* target, void* frame, void* esp)
        .globl  pel_jump_to
        .type   pel_jump_to, @function
pel_jump_to:
        movl    4(%esp), %eax
        movl    8(%esp), %ebp
        movl    12(%esp), %esp
        jmp     *%eax
        .size   pel_jump_to, .-pel_jump_to

# int __CxxFrameHandler3(record, frame, context, dispatcher) with EAX = FuncInfo
        .globl  pel_cxx_frame_handler3_entry
        .type   pel_cxx_frame_handler3_entry, @function
pel_cxx_frame_handler3_entry:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %eax
        pushl   20(%ebp)
        pushl   16(%ebp)
        pushl   12(%ebp)
        pushl   8(%ebp)
        call    pel_cxx_frame_handler
        leave
        ret
        .size   pel_cxx_frame_handler3_entry, .-pel_cxx_frame_handler3_entry

        .section .note.GNU-stack,"",@progbits
