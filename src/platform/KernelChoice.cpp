#include "platform/KernelChoice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr EKernelSet KERNEL_SETS[] = {EKernelSet::Plain, EKernelSet::Sse2, EKernelSet::Avx2};

// Most bytes of an unknown value that the message repeats.
constexpr size_t KERNEL_VALUE_SHOWN = 40;

// The value as the message shows it: printable ASCII as it is, any other
// byte as \xNN (the value may hold anything), cut after KERNEL_VALUE_SHOWN
// bytes.
std::string ShownValue(const char* value)
{
    std::string shown;
    size_t n = 0;
    for (; value[n] != '\0' && n < KERNEL_VALUE_SHOWN; ++n) {
        const unsigned char c = static_cast<unsigned char>(value[n]);
        if (c >= 0x20 && c < 0x7F) {
            shown += char(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(c));
            shown += escaped;
        }
    }
    if (value[n] != '\0')
        shown += "...";
    return shown;
}

// The decision of ActiveKernelSet, made once.
EKernelSet DecideKernelSet()
{
    std::string message;
    const EKernelSet set = ChooseKernelSet(std::getenv("PELTO_KERNELS"), BestKernelSet(), message);
    if (!message.empty())
        std::fputs(message.c_str(), stderr);
    return set;
}

}  // namespace

EKernelSet ActiveKernelSet()
{
    // A function-local static: initialised on the first call, exactly once
    // even when several threads make that call together.
    static const EKernelSet s_set = DecideKernelSet();
    return s_set;
}

bool KernelSetAvailable(EKernelSet set)
{
    switch (set) {
    case EKernelSet::Plain:
        return true;
    case EKernelSet::Sse2:
#if defined(PELTO_X86_KERNELS)
        // The build itself may use SSE2 anywhere, so the processor has it.
        return true;
#else
        return false;
#endif
    case EKernelSet::Avx2:
#if defined(PELTO_X86_KERNELS)
        // The processor's flag is set only where the system also saves the
        // wide registers.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
        return false;
#endif
    }
    return false;
}

EKernelSet BestKernelSet()
{
    EKernelSet best = EKernelSet::Plain;
    for (EKernelSet set : KERNEL_SETS) {
        if (KernelSetAvailable(set))
            best = set;
    }
    return best;
}

const char* KernelSetName(EKernelSet set)
{
    switch (set) {
    case EKernelSet::Plain:
        return "plain";
    case EKernelSet::Sse2:
        return "sse2";
    case EKernelSet::Avx2:
        return "avx2";
    }
    return "plain";
}

EKernelSet ChooseKernelSet(const char* value, EKernelSet best, std::string& message)
{
    message.clear();
    if (!value || value[0] == '\0')
        return best;
    for (EKernelSet set : KERNEL_SETS) {
        if (std::strcmp(value, KernelSetName(set)) != 0)
            continue;
        if (set <= best)
            return set;
        message = std::string("pelto: PELTO_KERNELS=") + value + ": this processor lacks the " + value +
                  " kernels; using " + KernelSetName(best) + "\n";
        return best;
    }
    message = "pelto: PELTO_KERNELS=" + ShownValue(value) + ": not plain, sse2 or avx2; using " +
              KernelSetName(best) + "\n";
    return best;
}
