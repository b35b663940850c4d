// SHA-256 blocks for 64-bit ARM: the ARMv8 SHA-2 instructions where the processor reports them (the kernel's
// hardware capability bits), else the portable code. This file alone is built with those instructions
// allowed; nothing here runs them before the check.
#include "launcher/updater/Sha256Blocks.hpp"

#include <arm_neon.h>

#if defined(__linux__)
#include <sys/auxv.h>
#endif

namespace zq::sha256detail
{
namespace
{

#if defined(__linux__)
// The kernel's bit for the SHA-256 instructions in AT_HWCAP (asm/hwcap.h on arm64).
constexpr unsigned long kHwcapSha2 = 1ul << 6;

bool processorHasSha2()
{
    return (getauxval(AT_HWCAP) & kHwcapSha2) != 0;
}
#else
bool processorHasSha2()
{
    return false;
}
#endif

// The state is ABCD and EFGH in two vectors, as the instructions take it. Each group g of four rounds adds
// its message words to the constants and, before its rounds, extends the schedule: the words of group g + 4
// come from those of groups g to g + 3 (su0 adds sigma0 of the next group's words, su1 the rest).
void sha2Blocks(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks)
{
    uint32x4_t abcd = vld1q_u32(state);
    uint32x4_t efgh = vld1q_u32(state + 4);
    for (; blocks > 0; --blocks, data += 64)
    {
        const uint32x4_t savedAbcd = abcd;
        const uint32x4_t savedEfgh = efgh;
        uint32x4_t w[4];
        for (int q = 0; q < 4; ++q)
        {
            w[q] = vreinterpretq_u32_u8(vrev32q_u8(vld1q_u8(data + 16 * q)));
        }
#pragma GCC unroll 16
        for (int group = 0; group < 16; ++group)
        {
            const uint32x4_t wk = vaddq_u32(w[group % 4], vld1q_u32(kRoundConstants + 4 * group));
            if (group < 12)
            {
                w[group % 4] = vsha256su1q_u32(vsha256su0q_u32(w[group % 4], w[(group + 1) % 4]), w[(group + 2) % 4],
                                               w[(group + 3) % 4]);
            }
            const uint32x4_t previous = abcd;
            abcd = vsha256hq_u32(abcd, efgh, wk);
            efgh = vsha256h2q_u32(efgh, previous, wk);
        }
        abcd = vaddq_u32(abcd, savedAbcd);
        efgh = vaddq_u32(efgh, savedEfgh);
    }
    vst1q_u32(state, abcd);
    vst1q_u32(state + 4, efgh);
}

} // namespace

BlockFunction acceleratedBlocks()
{
    return processorHasSha2() ? &sha2Blocks : nullptr;
}

BlockFunction vectorScheduleBlocks()
{
    return nullptr;
}

BlockFunction ssse3ScheduleBlocksOnly()
{
    return nullptr;
}

} // namespace zq::sha256detail
