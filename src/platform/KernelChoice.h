#pragma once
// The one choice of processor kernels for the whole process. Every family of
// kernels (the line-end masks, the UTF-8 checks, the scanner's blocks) has a
// plain scalar version, the rule it keeps and the reference, and vector
// versions beside it; each family takes its functions from this choice, so
// that one setting runs the whole program on one set. The choice is made on
// first use, never in a static initializer, so code that converts while the
// program starts finds it made.

#include <string>

// The vector kernels are compiled for x86 builds that may use SSE2 (every
// x86-64 build); elsewhere only the plain rules exist.
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#define PELTO_X86_KERNELS 1
#endif

// The kernel sets, each a superset of the instructions of the one before.
enum class EKernelSet {
    Plain,  // the scalar rules alone, byte by byte
    Sse2,   // 16 bytes at a time (every x86-64 has SSE2)
    Avx2,   // 32 bytes at a time (AVX2 with POPCNT, where the processor and the system have them)
};

// The set the process runs: decided on the first call (safe from any
// thread) and fixed from then on. The best set this machine runs, unless
// the environment variable PELTO_KERNELS names one (see ChooseKernelSet);
// a value that cannot be followed is said once on standard error.
EKernelSet ActiveKernelSet();

// Whether this build and this processor run the kernels of `set`.
bool KernelSetAvailable(EKernelSet set);

// The best set this build and processor run.
EKernelSet BestKernelSet();

// The set's name as PELTO_KERNELS spells it: "plain", "sse2" or "avx2".
const char* KernelSetName(EKernelSet set);

// The set for the value of PELTO_KERNELS, on a machine whose best set is
// `best`: unset (null) or empty gives `best`; "plain", "sse2" or "avx2" gives
// that set when it is not above `best`, else `best`; any other value gives
// `best`. Where the value is not followed, message receives the one line
// (with its line end) that says so and which set is used; otherwise it is
// left empty. Never gives a set above `best`, so no instruction the
// processor lacks is ever run.
EKernelSet ChooseKernelSet(const char* value, EKernelSet best, std::string& message);
