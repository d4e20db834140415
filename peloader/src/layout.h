// SPDX-License-Identifier: BSL-1.0
// Offsets that thunks.S hard-codes, read by the assembly and by the C++ that
// defines the structs behind them, where static_asserts pin each one (thread.h,
// thread.cpp). Only preprocessor definitions: the assembler reads this file too.
#ifndef PELOADER_LAYOUT_H
#define PELOADER_LAYOUT_H

// FS:[0], the head of the thread's exception registration chain.
#define PEL_TIB_EXCEPTION_LIST 0x00

// struct guard: the link of its registration node, and the stack pointer that
// pel_guard_resume gives back.
#define PEL_GUARD_NEXT 0
#define PEL_GUARD_SAVED_ESP 8

#endif
