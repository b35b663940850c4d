// Server messages of the timed events, the ranking lists and the archer event: schedules, entry answers,
// event states and timers, map cells opened or closed by an event, and the event value table, gathered into
// one record.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zq
{

/// Record kinds of `EventNotice`; the numbers are fixed (scenes and tests compare them).
enum class EventNoticeKind : int
{
    Schedule = 0,      ///< C1 8E: four pairs
    ScheduleLong = 1,  ///< C1 8F: twelve pairs, left pairs of each row first
    Answer90 = 2,      ///< C1 90: value
    Answer91 = 3,      ///< C1 91: value, value2
    Answer92 = 4,      ///< C1 92: value
    Ranking = 5,       ///< C1 93: value, scores
    OwnScore = 6,      ///< C1 93 with byte 4 = 255: value, one score
    Answer9A = 7,      ///< C1 9A: value
    State = 8,         ///< C1 9B: state, stateValues
    Cells = 9,         ///< C1 46: rectangleForm, attribute, attributeFlag, rectangles
    RankingTable = 10, ///< C2 F3 E6: ranking
    Named94 = 11,      ///< C1 94: value, value2, text
    Value95 = 12,      ///< C1 95: value2
    Text96 = 13,       ///< C1 96: text
    ValueTable = 14,   ///< C1 97 00: values (the session's eleven event values)
    NameList = 15,     ///< C2 97 01: names
    Value9703 = 16,    ///< C1 97 03: value
    Signal9704 = 17,   ///< C1 97 04: no fields
    Value9D = 18,      ///< C1 9D: value
};

struct NamedScore
{
    std::string name; ///< Windows-1252 bytes, at most 10 of a 12-byte field
    std::uint32_t score1 = 0;
    std::uint32_t score2 = 0;
    std::uint32_t score3 = 0;

    friend bool operator==(const NamedScore&, const NamedScore&) = default;
};

struct RankEntry
{
    std::string name; ///< Windows-1252 bytes, at most 32
    int rank = 0;
    int points = 0;

    friend bool operator==(const RankEntry&, const RankEntry&) = default;
};

/// The further fields of an event state (C1 9B).
struct EventStateValues
{
    int value1 = 0; ///< u16 at 4
    int value2 = 0; ///< u16 at 6
    int value3 = 0; ///< u16 at 8
    std::int16_t value4 = 0;
    std::uint8_t value5 = 0;

    friend bool operator==(const EventStateValues&, const EventStateValues&) = default;
};

/// A rectangle of map cells; a single cell is sent as (x, y) and kept as (x, y, x, y).
struct CellRectangle
{
    std::uint8_t x1 = 0;
    std::uint8_t y1 = 0;
    std::uint8_t x2 = 0;
    std::uint8_t y2 = 0;

    friend bool operator==(const CellRectangle&, const CellRectangle&) = default;
};

/// The eleven event values a fresh record carries, the same as the session's defaults for them.
inline constexpr std::array<int, 11> kDefaultEventValues{10, 100, 500, 1000, 50, 100, 150, 30, 86400, 86400, 86400};

/// One event message; members a record kind does not name keep their initial values.
struct EventNotice
{
    EventNoticeKind kind = EventNoticeKind::Answer92;
    int value = 0;
    int value2 = 0;
    std::string text; ///< Windows-1252 bytes
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    std::vector<NamedScore> scores;
    int state = 0;
    EventStateValues stateValues;
    std::uint8_t rectangleForm = 1; ///< 1: the cells came as rectangles, 0: as single cells
    std::uint8_t attribute = 0;
    std::uint8_t attributeFlag = 0;
    std::vector<CellRectangle> rectangles;
    std::vector<RankEntry> ranking;
    std::array<int, 11> values = kDefaultEventValues;
    std::vector<std::string> names; ///< Windows-1252 bytes

    friend bool operator==(const EventNotice&, const EventNotice&) = default;
};

/// Each gives no value when the frame is not one of its messages or is too short for its row; lists hold only
/// the records that lie wholly in the frame. Never reads past the frame, never throws.

/// A C1 frame (3+ bytes) or a C2 frame (5+ bytes).
std::optional<EventNotice> parseEventNotice(std::span<const std::uint8_t> frame);
std::optional<EventNotice> parseEventNoticeC1(std::span<const std::uint8_t> frame);
/// C2 F3 E6 and C2 97 01.
std::optional<EventNotice> parseEventNoticeC2(std::span<const std::uint8_t> frame);
/// C1 46.
std::optional<EventNotice> parseEventCells(std::span<const std::uint8_t> frame);
/// C1 8E and C1 8F.
std::optional<EventNotice> parseRankingBoard(std::span<const std::uint8_t> frame);
/// C1 93.
std::optional<EventNotice> parseRankingList(std::span<const std::uint8_t> frame);
/// C1 91.
std::optional<EventNotice> parseEventAnswer91(std::span<const std::uint8_t> frame);
/// C1 94, 95, 96, 97 (sub-codes 00, 03, 04) and 9D.
std::optional<EventNotice> parseEventNoticeOther(std::span<const std::uint8_t> frame);
/// One 24-byte ranking record at `offset`: a 12-byte name field (at most 10 bytes used), three u32. Bytes
/// past the frame read as zero.
NamedScore parseNamedScore(std::span<const std::uint8_t> frame, std::size_t offset);

} // namespace zq
