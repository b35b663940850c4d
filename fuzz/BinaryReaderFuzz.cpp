// Random reads over random bytes: the reader must stay inside its span whatever the sequence.
#include "core/BinaryReader.hpp"

#include <cstddef>
#include <cstdint>

// Splits the input in two: the first half is a script of opcodes and their arguments, the second
// the bytes being read, so 5 bytes give 2 and 3.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
    {
        return 0;
    }
    zq::BinaryReader ops(data, size / 2);
    zq::BinaryReader reader(data + size / 2, size - size / 2);
    // Each pass takes at least one script byte, so the loop ends when ops runs out; a failed read
    // in reader does not stop it, so calls after a failure are exercised too.
    while (!ops.failed)
    {
        const std::uint8_t op = ops.readU8();
        switch (op % 7)
        {
        case 0:
            reader.readU8();
            break;
        case 1:
            reader.readU16();
            break;
        case 2:
            reader.readU32();
            break;
        case 3:
            reader.readF32();
            break;
        case 4:
            reader.readString(ops.readU8());
            break;
        case 5:
            reader.skip(ops.readU16());
            break;
        default:
            reader.seek(ops.readU16());
            break;
        }
        if (reader.pos > reader.size)
        {
            __builtin_trap();
        }
    }
    return 0;
}
