// What the compiler builds the library for, asked once here: the x86
// family in 32 or 64 bits (TESRA_X86), and its 64-bit form alone
// (TESRA_X86_64) where an instruction or an asm block needs the 64-bit
// registers. Every other file tests these names, never the compiler's own.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define TESRA_X86 1
#endif

#if defined(__x86_64__)
#define TESRA_X86_64 1
#endif
