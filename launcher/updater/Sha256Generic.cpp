// Builds for processors without a SHA instruction path use the portable block function only.
#include "launcher/updater/Sha256Blocks.hpp"

namespace zq::sha256detail
{

BlockFunction acceleratedBlocks()
{
    return nullptr;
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
