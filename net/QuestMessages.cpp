// Readers of the quest and hero-value messages: each checks head, opcode and size, then reads through a
// bounded reader.
#include "net/QuestMessages.hpp"

#include "core/BinaryReader.hpp"
#include "net/MessageFrame.hpp"
#include "net/WireFields.hpp"

#include <algorithm>

namespace zq
{

namespace
{
using wire::readerAt;

// Reads quest and hero-value frames into small records, giving nullopt when the head, opcode,
// subcode or minimum size does not match. This helper and isC1F3 wrap that test for C1 frames; F3
// messages carry a subcode in byte 3, where the others begin their fields. Wider fields go through
// a BinaryReader, whose failed flag can still turn a result into nullopt, while single bytes are
// often taken from the frame directly. No state is kept between calls.
bool isC1(std::span<const std::uint8_t> frame, std::uint8_t opcode, std::size_t minSize)
{
    return isMessage(frame, kHeadC1, opcode, std::nullopt, minSize);
}

bool isC1F3(std::span<const std::uint8_t> frame, std::uint8_t sub, std::size_t minSize)
{
    return isMessage(frame, kHeadC1, 0xF3, sub, minSize);
}

// Reads N consecutive values from where the reader stands and leaves it 4 * N bytes further on. A
// failed read is not reported here; it shows in the caller's reader.
template <std::size_t N> std::array<std::uint32_t, N> readQuestU32s(BinaryReader& reader)
{
    std::array<std::uint32_t, N> values{};
    for (auto& v : values)
    {
        v = reader.readU32();
    }
    return values;
}

} // namespace

bool isF3Frame(std::span<const std::uint8_t> frame, std::uint8_t sub)
{
    // C2 has a second length byte, which moves the subcode from index 3 to 4. The minimum sizes
    // reach just past it, so a match promises no payload.
    return isMessage(frame, kHeadC1, 0xF3, sub, 4) || isMessage(frame, kHeadC2, 0xF3, sub, 5);
}

std::optional<std::array<std::uint32_t, 17>> parseHeroValuesE1(std::span<const std::uint8_t> frame)
{
    // 72 is the 4 leading bytes plus 17 values of 4 bytes.
    if (!isC1F3(frame, 0xE1, 72))
    {
        return std::nullopt;
    }
    BinaryReader reader = readerAt(frame, 4);
    const auto values = readQuestU32s<17>(reader);
    return reader.failed ? std::nullopt : std::optional(values);
}

std::optional<std::array<std::uint32_t, 2>> parseHeroValuesE0(std::span<const std::uint8_t> frame)
{
    if (!isC1F3(frame, 0xE0, 76))
    {
        return std::nullopt;
    }
    // Only the two values at bytes 68 to 75 are wanted; the 64 payload bytes before them are
    // passed over.
    BinaryReader reader = readerAt(frame, 68);
    const auto values = readQuestU32s<2>(reader);
    return reader.failed ? std::nullopt : std::optional(values);
}

std::optional<std::array<std::uint16_t, 2>> parseStatChangeCounters(std::span<const std::uint8_t> frame)
{
    // Both messages carry the same pair of counters at different places. The minimum sizes end
    // just after the pair: 46 + 4 = 50 and 14 + 4 = 18.
    std::size_t offset = 0;
    if (isC1F3(frame, 0x03, 50))
    {
        offset = 46;
    }
    else if (isC1F3(frame, 0x05, 18))
    {
        offset = 14;
    }
    else
    {
        return std::nullopt;
    }
    BinaryReader reader = readerAt(frame, offset);
    // Braces fix the order of evaluation from left to right, so the first read lands in element 0.
    const std::array<std::uint16_t, 2> counters{reader.readU16(), reader.readU16()};
    return reader.failed ? std::nullopt : std::optional(counters);
}

std::optional<std::uint8_t> parseHudProgress(std::span<const std::uint8_t> frame)
{
    if (!isC1F3(frame, 0x20, 5))
    {
        return std::nullopt;
    }
    return frame[4];
}

std::optional<StatChangeResult> parseStatChangeResult(std::span<const std::uint8_t> frame)
{
    if (!isC1(frame, 0x2C, 4))
    {
        return std::nullopt;
    }
    StatChangeResult result;
    result.resultByte = frame[3];
    // One byte packs three fields: two bits of type, two of stat and four of value. 0x96 gives
    // type 2, stat 1 and value 6.
    result.type = frame[3] >> 6;
    result.stat = (frame[3] >> 4) & 3;
    result.value = frame[3] & 15;
    // The five points fill bytes 8 to 27 and are optional: a shorter frame still gives a result,
    // without them.
    if (frame.size() >= 28)
    {
        BinaryReader reader = readerAt(frame, 8);
        result.points = readQuestU32s<5>(reader);
    }
    return result;
}

std::optional<AddPointAnswer> parseAddPointAnswer(std::span<const std::uint8_t> frame)
{
    if (!isC1F3(frame, 0x06, 10))
    {
        return std::nullopt;
    }
    AddPointAnswer answer;
    // Any nonzero high half means done, and the low half names the stat: 0x13 is done for stat 3,
    // 0x03 is a refusal for it.
    answer.done = (frame[4] & 0xF0) != 0;
    answer.stat = frame[4] & 0x0F;
    BinaryReader reader = readerAt(frame, 6);
    answer.first = reader.readU16();
    answer.second = reader.readU16();
    // The eight values fill bytes 12 to 43. The seek steps over bytes 10 and 11, which follow the
    // two 16-bit reads. A refusal or a shorter frame is still answered, without the values.
    if (answer.done && frame.size() >= 44)
    {
        reader.seek(12);
        answer.values = readQuestU32s<8>(reader);
    }
    return reader.failed ? std::nullopt : std::optional(answer);
}

std::optional<std::vector<std::uint8_t>> parseQuestStates(std::span<const std::uint8_t> frame)
{
    if (!isC1(frame, 0xA0, 4))
    {
        return std::nullopt;
    }
    // Takes the smallest of the announced count, 50 and the bytes present: a count of 60 in a
    // 40-byte frame gives 36. The minimum size of 4 checked above keeps the subtraction from
    // wrapping.
    const std::size_t count = std::min<std::size_t>({frame[3], 50, frame.size() - 4});
    const auto states = frame.subspan(4, count);
    return std::vector<std::uint8_t>(states.begin(), states.end());
}

std::optional<std::array<std::uint8_t, 2>> parseQuestStateChange(std::span<const std::uint8_t> frame)
{
    if (!isC1(frame, 0xA1, 5))
    {
        return std::nullopt;
    }
    return std::array<std::uint8_t, 2>{frame[3], frame[4]};
}

std::optional<QuestAnswerMessage> parseQuestAnswer(std::span<const std::uint8_t> frame)
{
    if (!isC1(frame, 0xA2, 6))
    {
        return std::nullopt;
    }
    return QuestAnswerMessage{frame[3], frame[4], frame[5]};
}

std::optional<std::vector<QuestProgressEntry>> parseQuestProgressList(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC2, 0xF3, 0xE8, 6))
    {
        return std::nullopt;
    }
    const std::size_t count = frame[5];
    BinaryReader reader(frame.subspan(6));
    std::vector<QuestProgressEntry> entries;
    // The count is one byte, so this reserves at most 255 entries before any of them has been
    // checked.
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        // Each entry opens with 5 fixed bytes. A list that ends early is refused as a whole, not
        // shortened as in parseQuestStates.
        if (reader.remaining() < 5)
        {
            return std::nullopt;
        }
        QuestProgressEntry entry;
        entry.quest = reader.readU8();
        entry.state = reader.readU8();
        entry.active = reader.readU8() != 0;
        const std::size_t conditions = reader.readU8();
        const std::size_t extras = reader.readU8();
        // Conditions and extras take 16 bytes each, so 2 conditions and 1 extra need 48 more
        // bytes. Testing this first bounds both loops below. A state above 3 also refuses the
        // whole message.
        if (entry.state > 3 || reader.remaining() < (conditions + extras) * 16)
        {
            return std::nullopt;
        }
        entry.conditions.reserve(conditions);
        for (std::size_t c = 0; c < conditions; ++c)
        {
            QuestCondition condition;
            condition.kind = reader.readU8();
            condition.param1 = reader.readU8();
            condition.param2 = reader.readU16();
            condition.required = reader.readU32();
            condition.current = reader.readU32();
            condition.killTarget = reader.readU8();
            // The fields above take 13 bytes; skipping 3 completes the 16-byte record, so the next
            // one starts in the right place.
            reader.skip(3);
            entry.conditions.push_back(condition);
        }
        entry.extras.reserve(extras);
        for (std::size_t e = 0; e < extras; ++e)
        {
            QuestProgressExtra extra;
            extra.first = reader.readU8();
            extra.second = reader.readU8();
            extra.value16 = reader.readU16();
            extra.value32 = reader.readU32();
            for (auto& b : extra.bytes)
            {
                b = reader.readU8();
            }
            reader.skip(3);
            entry.extras.push_back(extra);
        }
        entries.push_back(std::move(entry));
    }
    if (reader.failed)
    {
        return std::nullopt;
    }
    return entries;
}

std::optional<QuestKillCount> parseQuestKillCount(std::span<const std::uint8_t> frame)
{
    // 16 is the 4 leading bytes plus fields of 1, 1, 2, 4 and 4 bytes.
    if (!isC1F3(frame, 0xE7, 16))
    {
        return std::nullopt;
    }
    BinaryReader reader = readerAt(frame, 4);
    QuestKillCount record;
    record.quest = reader.readU8();
    record.second = reader.readU8();
    record.target = reader.readU16();
    record.current = reader.readU32();
    record.required = reader.readU32();
    return reader.failed ? std::nullopt : std::optional(record);
}

} // namespace zq
