// Parsers of the event, ranking and archer messages.
#include "net/EventMessages.hpp"

#include "net/MessageFrame.hpp"

#include <algorithm>

namespace zq
{

namespace
{
// 12 bytes of name field plus three u32; only the first 10 name bytes are used, so the scores
// start at 12, not at 10.
constexpr std::size_t kScoreRecordSize = 24;
constexpr std::size_t kScoreNameWidth = 10;
// 32 name bytes, the rank byte at 32, three bytes that are not read, and the points at 36.
constexpr std::size_t kRankRecordSize = 40;
constexpr std::size_t kRankNameWidth = 32;
constexpr std::size_t kEventTextWidth = 13;
constexpr std::size_t kNameFieldSize = 13;
// Each pair is two u32, 8 bytes, so the two schedule messages need at least 4 + 32 = 36 and 4 + 96
// = 100 bytes.
constexpr std::size_t kSchedulePairs = 4;
constexpr std::size_t kLongSchedulePairs = 12;

// Short names for the shared templates, bound to this file's record type. The byte form is also
// given the frame, and its callers first make sure that at least 4 bytes are there.
constexpr auto eventRecord = &recordOfKind<EventNotice>;
constexpr auto eventByteRecord = &byteRecordOfKind<EventNotice>;

std::optional<EventNotice> parseRankingTable(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC2, 0xF3, 0xE6, 6))
    {
        return std::nullopt;
    }
    EventNotice notice = eventRecord(EventNoticeKind::RankingTable);
    // The announced count in byte 5 is cut to the records that fit: 90 bytes announcing 3 leave 84
    // after the header, so 2 are read. The direct index `frame[at + 32]` below relies on this.
    const std::size_t count = wholeRecords(frame, 6, kRankRecordSize, frame[5]);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t at = 6 + i * kRankRecordSize;
        notice.ranking.push_back({textFromSpan(frame, at, kRankNameWidth), frame[at + 32], readI32At(frame, at + 36)});
    }
    return notice;
}

std::optional<EventNotice> parseNameList(std::span<const std::uint8_t> frame)
{
    // 12 bytes take in the u32 count at 8-11; the names follow from 12, so a frame of just 12
    // bytes gives an empty list.
    if (!isMessage(frame, kHeadC2, 0x97, 0x01, 12))
    {
        return std::nullopt;
    }
    EventNotice notice = eventRecord(EventNoticeKind::NameList);
    // A count with its top bit set (a negative number on the server's side) means no names.
    const std::uint32_t sent = readU32At(frame, 8);
    // A count of 0xFFFFFFFF, -1 when signed, gives 0 here; taken as unsigned it would instead turn
    // every 13 bytes left in the frame into a name.
    const std::size_t count = (sent & 0x80000000U) != 0 ? 0 : wholeRecords(frame, 12, kNameFieldSize, sent);
    for (std::size_t i = 0; i < count; ++i)
    {
        notice.names.push_back(textFromSpan(frame, 12 + i * kNameFieldSize, kNameFieldSize));
    }
    return notice;
}
} // namespace

// Makes no length check of its own, so a record cut short would come back with zeros in its
// scores. `parseRankingList` therefore checks the size, or limits the count, before calling it.
NamedScore parseNamedScore(std::span<const std::uint8_t> frame, std::size_t offset)
{
    NamedScore score;
    score.name = textFromSpan(frame, offset, kScoreNameWidth);
    score.score1 = readU32At(frame, offset + 12);
    score.score2 = readU32At(frame, offset + 16);
    score.score3 = readU32At(frame, offset + 20);
    return score;
}

std::optional<EventNotice> parseEventCells(std::span<const std::uint8_t> frame)
{
    // The length test stands first because `frame[3]` may only be read once the frame is known to
    // hold it. Forms other than 0 and 1 are refused, since the record size would be unknown.
    if (!isMessage(frame, kHeadC1, 0x46, std::nullopt, 7) || frame[3] > 1)
    {
        return std::nullopt;
    }
    EventNotice notice = eventRecord(EventNoticeKind::Cells);
    // The wire value is turned round: byte 3 = 0 means rectangles and is kept as `rectangleForm`
    // 1, while 1 means single cells and is kept as 0.
    const bool rectangles = frame[3] == 0;
    notice.rectangleForm = rectangles ? 1 : 0;
    notice.attribute = frame[4];
    notice.attributeFlag = frame[5] != 0 ? 1 : 0;
    const std::size_t recordSize = rectangles ? 4 : 2;
    // The same bytes hold half as many rectangles as cells: with 8 bytes after the header, at most
    // 2 rectangles or 4 cells are read, however many byte 6 announces.
    const std::size_t count = wholeRecords(frame, 7, recordSize, frame[6]);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t at = 7 + i * recordSize;
        if (rectangles)
        {
            notice.rectangles.push_back({frame[at], frame[at + 1], frame[at + 2], frame[at + 3]});
        }
        else
        {
            // A cell sent as (12, 40) becomes (12, 40, 12, 40), so users of the list handle one
            // shape only, with both corners included.
            notice.rectangles.push_back({frame[at], frame[at + 1], frame[at], frame[at + 1]});
        }
    }
    return notice;
}

// Tries the two schedule messages in turn; a frame that is neither, or is too short for its full
// table, gives no value rather than a partial schedule.
std::optional<EventNotice> parseRankingBoard(std::span<const std::uint8_t> frame)
{
    if (isMessage(frame, kHeadC1, 0x8E, std::nullopt, 4 + kSchedulePairs * 8))
    {
        EventNotice notice = eventRecord(EventNoticeKind::Schedule);
        for (std::size_t p = 0; p < kSchedulePairs; ++p)
        {
            notice.pairs.emplace_back(readU32At(frame, 4 + 8 * p), readU32At(frame, 8 + 8 * p));
        }
        return notice;
    }
    if (isMessage(frame, kHeadC1, 0x8F, std::nullopt, 4 + kLongSchedulePairs * 8))
    {
        // Six rows of two pairs: the list holds the left pair of every row, then the right pair of every row.
        EventNotice notice = eventRecord(EventNoticeKind::ScheduleLong);
        // Sized beforehand because the loop fills the list by position and out of order.
        notice.pairs.resize(kLongSchedulePairs);
        for (std::size_t p = 0; p < kLongSchedulePairs; ++p)
        {
            // Even p goes to the left half, odd p to the right: p = 0, 1, 2, 3 land at 0, 6, 1, 7,
            // and p = 11 at 6 + 5 = 11, so every place is filled exactly once.
            const std::size_t position = p % 2 == 0 ? p / 2 : kLongSchedulePairs / 2 + p / 2;
            notice.pairs[position] = {readU32At(frame, 4 + 8 * p), readU32At(frame, 8 + 8 * p)};
        }
        return notice;
    }
    return std::nullopt;
}

std::optional<EventNotice> parseRankingList(std::span<const std::uint8_t> frame)
{
    if (!isMessage(frame, kHeadC1, 0x93, std::nullopt, 5))
    {
        return std::nullopt;
    }
    // 255 is a marker and not a count, so it must be handled before the list below, which can then
    // announce at most 254 records.
    if (frame[4] == 255)
    {
        // The single record is required whole, 5 + 24 = 29 bytes; a list that is cut short, by
        // contrast, is still returned with the records that fit.
        if (frame.size() < 5 + kScoreRecordSize)
        {
            return std::nullopt;
        }
        EventNotice notice = eventByteRecord(EventNoticeKind::OwnScore, frame);
        notice.scores.push_back(parseNamedScore(frame, 5));
        return notice;
    }
    EventNotice notice = eventByteRecord(EventNoticeKind::Ranking, frame);
    const std::size_t count = wholeRecords(frame, 5, kScoreRecordSize, frame[4]);
    for (std::size_t i = 0; i < count; ++i)
    {
        notice.scores.push_back(parseNamedScore(frame, 5 + i * kScoreRecordSize));
    }
    return notice;
}

std::optional<EventNotice> parseEventAnswer91(std::span<const std::uint8_t> frame)
{
    // 5 bytes rather than the 4 that answers 90, 92 and 9A need, because byte 4 is read as a
    // second value.
    if (!isMessage(frame, kHeadC1, 0x91, std::nullopt, 5))
    {
        return std::nullopt;
    }
    EventNotice notice = eventByteRecord(EventNoticeKind::Answer91, frame);
    notice.value2 = frame[4];
    return notice;
}

// Takes the codes that `parseEventNoticeC1` does not handle itself. A known code in too short a
// frame leaves the switch by its `break` and ends, like an unknown code, without a value.
std::optional<EventNotice> parseEventNoticeOther(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 3 || frame[0] != kHeadC1)
    {
        return std::nullopt;
    }
    const std::size_t size = frame.size();
    switch (frame[2])
    {
    case 0x94:
        // 19 bytes: the u16 at 4-5, then the 13-byte text from 6.
        if (size >= 6 + kEventTextWidth)
        {
            EventNotice notice = eventByteRecord(EventNoticeKind::Named94, frame);
            notice.value2 = readU16At(frame, 4);
            notice.text = textFromSpan(frame, 6, kEventTextWidth);
            return notice;
        }
        break;
    case 0x95:
        if (size >= 6)
        {
            EventNotice notice = eventRecord(EventNoticeKind::Value95);
            notice.value2 = readU16At(frame, 4);
            return notice;
        }
        break;
    case 0x96:
        if (size >= 3 + kEventTextWidth)
        {
            EventNotice notice = eventRecord(EventNoticeKind::Text96);
            notice.text = textFromSpan(frame, 3, kEventTextWidth);
            return notice;
        }
        break;
    case 0x97:
        // Code 97 is split further by the sub-code in byte 3. This table needs all eleven values,
        // 4 + 44 = 48 bytes; a shorter one is dropped, so a record never mixes sent values with
        // defaults.
        if (isMessage(frame, kHeadC1, 0x97, 0x00, 4 + 11 * 4))
        {
            EventNotice notice = eventRecord(EventNoticeKind::ValueTable);
            for (std::size_t i = 0; i < notice.values.size(); ++i)
            {
                notice.values[i] = readI32At(frame, 4 + 4 * i);
            }
            return notice;
        }
        if (isMessage(frame, kHeadC1, 0x97, 0x03, 5))
        {
            EventNotice notice = eventRecord(EventNoticeKind::Value9703);
            notice.value = frame[4];
            return notice;
        }
        if (isMessage(frame, kHeadC1, 0x97, 0x04, 4))
        {
            return eventRecord(EventNoticeKind::Signal9704);
        }
        break;
    case 0x9D:
        if (size >= 4)
        {
            return eventByteRecord(EventNoticeKind::Value9D, frame);
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

// Chooses the parser by the code in byte 2. Only the header is checked here; each case or called
// parser checks the length its own message needs.
std::optional<EventNotice> parseEventNoticeC1(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 3 || frame[0] != kHeadC1)
    {
        return std::nullopt;
    }
    const std::size_t size = frame.size();
    switch (frame[2])
    {
    case 0x46:
        return parseEventCells(frame);
    case 0x8E:
    case 0x8F:
        return parseRankingBoard(frame);
    case 0x93:
        return parseRankingList(frame);
    case 0x91:
        return parseEventAnswer91(frame);
    case 0x90:
        // The explicit `std::optional` is needed: a plain record and `std::nullopt` have no common
        // type for the conditional operator.
        return size >= 4 ? std::optional(eventByteRecord(EventNoticeKind::Answer90, frame)) : std::nullopt;
    case 0x92:
        return size >= 4 ? std::optional(eventByteRecord(EventNoticeKind::Answer92, frame)) : std::nullopt;
    case 0x9A:
        return size >= 4 ? std::optional(eventByteRecord(EventNoticeKind::Answer9A, frame)) : std::nullopt;
    case 0x9B:
        if (size >= 13)
        {
            EventNotice notice = eventRecord(EventNoticeKind::State);
            notice.state = frame[3];
            notice.stateValues.value1 = readU16At(frame, 4);
            notice.stateValues.value2 = readU16At(frame, 6);
            notice.stateValues.value3 = readU16At(frame, 8);
            // The only signed field of the state: 0xFFFF is kept as -1, whereas the three values
            // before it would keep 65535.
            notice.stateValues.value4 = static_cast<std::int16_t>(readU16At(frame, 10));
            notice.stateValues.value5 = frame[12];
            return notice;
        }
        return std::nullopt;
    default:
        return parseEventNoticeOther(frame);
    }
}

std::optional<EventNotice> parseEventNoticeC2(std::span<const std::uint8_t> frame)
{
    // In a C2 frame the code sits at byte 3, one later than in a C1 frame, with the sub-code after
    // it; 5 bytes cover both.
    if (frame.size() < 5 || frame[0] != kHeadC2)
    {
        return std::nullopt;
    }
    switch (frame[3])
    {
    case 0xF3:
        return parseRankingTable(frame);
    case 0x97:
        return parseNameList(frame);
    default:
        return std::nullopt;
    }
}

std::optional<EventNotice> parseEventNotice(std::span<const std::uint8_t> frame)
{
    // The size is tested before `frame[0]`, so an empty frame falls through to no value.
    if (frame.size() >= 3 && frame[0] == kHeadC1)
    {
        return parseEventNoticeC1(frame);
    }
    if (frame.size() >= 5 && frame[0] == kHeadC2)
    {
        return parseEventNoticeC2(frame);
    }
    return std::nullopt;
}

} // namespace zq
