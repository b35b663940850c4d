// Builds for processors without a vector kernel use the encoder's portable code only.
#include "core/JpegBlocks.hpp"

namespace zq::jpegdetail
{

bool processorHasAvx2()
{
    return false;
}

Kernels avx2Kernels()
{
    return {nullptr, nullptr};
}

} // namespace zq::jpegdetail
