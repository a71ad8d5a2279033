// The one choice of kernel set: what each value of PELTO_KERNELS gives on a
// machine with each best set, what is said when a value is not followed,
// which sets this machine has, and that the process runs the set asked for.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/KernelChoice.h"

namespace {

struct SChoiceRow {
    const char* m_pszValue;     // PELTO_KERNELS; null: unset
    EKernelSet m_best;          // the machine's best set
    EKernelSet m_expected;      // the set used
    const char* m_pszMessage;   // what is said on standard error; "" for nothing
};

const SChoiceRow CHOICE_ROWS[] = {
    // Unset or empty: the best set, silently.
    {nullptr, EKernelSet::Avx2, EKernelSet::Avx2, ""},
    {nullptr, EKernelSet::Sse2, EKernelSet::Sse2, ""},
    {nullptr, EKernelSet::Plain, EKernelSet::Plain, ""},
    {"", EKernelSet::Avx2, EKernelSet::Avx2, ""},
    // A set the machine has: that set, silently.
    {"plain", EKernelSet::Avx2, EKernelSet::Plain, ""},
    {"sse2", EKernelSet::Avx2, EKernelSet::Sse2, ""},
    {"avx2", EKernelSet::Avx2, EKernelSet::Avx2, ""},
    {"plain", EKernelSet::Sse2, EKernelSet::Plain, ""},
    {"sse2", EKernelSet::Sse2, EKernelSet::Sse2, ""},
    {"plain", EKernelSet::Plain, EKernelSet::Plain, ""},
    // A set the machine lacks: the best it has, and one line that says so.
    {"avx2", EKernelSet::Sse2, EKernelSet::Sse2,
     "pelto: PELTO_KERNELS=avx2: this processor lacks the avx2 kernels; using sse2\n"},
    {"avx2", EKernelSet::Plain, EKernelSet::Plain,
     "pelto: PELTO_KERNELS=avx2: this processor lacks the avx2 kernels; using plain\n"},
    {"sse2", EKernelSet::Plain, EKernelSet::Plain,
     "pelto: PELTO_KERNELS=sse2: this processor lacks the sse2 kernels; using plain\n"},
    // Any other value: the best set, and one line that names the values.
    {"AVX2", EKernelSet::Avx2, EKernelSet::Avx2, "pelto: PELTO_KERNELS=AVX2: not plain, sse2 or avx2; using avx2\n"},
    {"sse", EKernelSet::Sse2, EKernelSet::Sse2, "pelto: PELTO_KERNELS=sse: not plain, sse2 or avx2; using sse2\n"},
    {"avx512", EKernelSet::Avx2, EKernelSet::Avx2,
     "pelto: PELTO_KERNELS=avx512: not plain, sse2 or avx2; using avx2\n"},
    {" plain", EKernelSet::Avx2, EKernelSet::Avx2,
     "pelto: PELTO_KERNELS= plain: not plain, sse2 or avx2; using avx2\n"},
    // Bytes that are not printable ASCII are shown escaped, so the message
    // cannot drive the terminal; a long value is cut.
    {"\x1b[2J\xff", EKernelSet::Avx2, EKernelSet::Avx2,
     "pelto: PELTO_KERNELS=\\x1B[2J\\xFF: not plain, sse2 or avx2; using avx2\n"},
    {"0123456789012345678901234567890123456789tail", EKernelSet::Plain, EKernelSet::Plain,
     "pelto: PELTO_KERNELS=0123456789012345678901234567890123456789...: not plain, sse2 or avx2; using plain\n"},
};

}  // namespace

TEST(KernelChoice, EachValueOnEachMachine)
{
    for (const SChoiceRow& row : CHOICE_ROWS) {
        const std::string value = row.m_pszValue ? row.m_pszValue : "(unset)";
        std::string message = "left over";
        const EKernelSet set = ChooseKernelSet(row.m_pszValue, row.m_best, message);
        EXPECT_EQ(KernelSetName(set), std::string(KernelSetName(row.m_expected)))
            << "value " << value << ", best " << KernelSetName(row.m_best);
        EXPECT_EQ(message, row.m_pszMessage) << "value " << value << ", best " << KernelSetName(row.m_best);
        // Never a set above the machine's best.
        EXPECT_LE(int(set), int(row.m_best)) << value;
    }
}

TEST(KernelChoice, NamesAreTheValuesOfTheVariable)
{
    for (EKernelSet set : {EKernelSet::Plain, EKernelSet::Sse2, EKernelSet::Avx2}) {
        std::string message;
        EXPECT_EQ(ChooseKernelSet(KernelSetName(set), EKernelSet::Avx2, message), set) << KernelSetName(set);
        EXPECT_EQ(message, "");
    }
    EXPECT_STREQ(KernelSetName(EKernelSet::Plain), "plain");
    EXPECT_STREQ(KernelSetName(EKernelSet::Sse2), "sse2");
    EXPECT_STREQ(KernelSetName(EKernelSet::Avx2), "avx2");
}

// The machine's sets: the plain rules always, each set up to the best, none
// above it; SSE2 wherever the vector kernels are built (the build itself
// assumes it), AVX2 only where the processor has it.
TEST(KernelChoice, TheMachineHasEverySetUpToItsBest)
{
    const EKernelSet best = BestKernelSet();
    EXPECT_TRUE(KernelSetAvailable(EKernelSet::Plain));
    for (EKernelSet set : {EKernelSet::Plain, EKernelSet::Sse2, EKernelSet::Avx2})
        EXPECT_EQ(KernelSetAvailable(set), set <= best) << KernelSetName(set);
#if defined(PELTO_X86_KERNELS)
    EXPECT_TRUE(KernelSetAvailable(EKernelSet::Sse2));
    __builtin_cpu_init();
    EXPECT_EQ(KernelSetAvailable(EKernelSet::Avx2),
              __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"));
#else
    EXPECT_EQ(best, EKernelSet::Plain);
#endif
}

// The process runs the set PELTO_KERNELS asks for where the machine has it,
// else its best: ctest runs this under each value.
TEST(KernelChoice, TheProcessRunsTheSetAskedFor)
{
    const char* value = std::getenv("PELTO_KERNELS");
    EKernelSet expected = BestKernelSet();
    if (value && std::strcmp(value, "plain") == 0)
        expected = EKernelSet::Plain;
    else if (value && std::strcmp(value, "sse2") == 0 && KernelSetAvailable(EKernelSet::Sse2))
        expected = EKernelSet::Sse2;
    EXPECT_STREQ(KernelSetName(ActiveKernelSet()), KernelSetName(expected))
        << "PELTO_KERNELS=" << (value ? value : "(unset)");
}
