// Mirrors the reads the rasteriser makes on a TrueType file, each one checked against the bytes it may use.
#include "graphics/FontCheck.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace zq
{
namespace
{

// Decides whether a TrueType file can be rasterised for a given set of code points, by walking the
// same structures with bounds on every read. The walk goes from the face's start to its tables,
// then to one character map, then from each code point to its glyph and, for composites, to the
// parts. Each stage relies on offsets and counts stored by the one before, so their order is
// fixed. A read out of bounds returns 0 and sets a flag that stays set, which lets the code read
// several fields and test once afterwards.
constexpr int kMaxCompositeDepth = 32;
// Nested composites multiply: if each level names the one below twice, a 3-point base passes this
// limit of 1,048,576 at the 19th level, although the file itself stays small.
constexpr std::uint64_t kMaxGlyphPoints = 1u << 20;

// Both values come from 32-bit fields, so their 64-bit sum in end() cannot wrap.
struct Table
{
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t end() const { return offset + length; }
};

class Checker
{
public:
    explicit Checker(std::span<const std::uint8_t> bytes) : mBytes(bytes) {}

    // An empty list passes once the tables and the character map do. The failure flag is not reset
    // here, so a Checker serves one run.
    bool run(std::span<const std::int32_t> codePoints)
    {
        if (!findFontStart() || !readTables() || !chooseCharacterMap())
        {
            return false;
        }
        mGlyphState.assign(mGlyphCount, State::Unseen);
        mGlyphPoints.assign(mGlyphCount, 0);
        for (const std::int32_t codePoint : codePoints)
        {
            const std::optional<std::uint32_t> glyph = glyphIndex(codePoint);
            // A code point the map lacks yields glyph 0, which is then checked like any other. The
            // index comes from the file, so it is compared with the glyph count before it is used.
            if (!glyph || *glyph >= mGlyphCount || !checkGlyph(*glyph, 0))
            {
                return false;
            }
        }
        return true;
    }

private:
    // Visiting marks a glyph whose parts are still being walked, so meeting it again means a
    // cycle. Good lets a part shared by many composites be walked once.
    enum class State : std::uint8_t
    {
        Unseen,
        Visiting,
        Good,
    };

    // Reads inside [0, limit) only; a read past it marks the check failed.
    std::uint32_t u8(std::uint64_t at, std::uint64_t limit)
    {
        // The table's own limit and the file size both apply. The 0 returned on failure is only a
        // filler, so a result must not be trusted until mFailed has been tested.
        if (at + 1 > limit || at + 1 > mBytes.size())
        {
            mFailed = true;
            return 0;
        }
        return mBytes[static_cast<std::size_t>(at)];
    }
    // TrueType numbers are big-endian: bytes 0x01 0x02 read as 258.
    std::uint32_t u16(std::uint64_t at, std::uint64_t limit) { return (u8(at, limit) << 8) | u8(at + 1, limit); }
    std::uint32_t u32(std::uint64_t at, std::uint64_t limit) { return (u16(at, limit) << 16) | u16(at + 2, limit); }
    std::int32_t s16(std::uint64_t at, std::uint64_t limit)
    {
        // The narrowing to 16 bits restores the sign: 0xFFFE becomes -2.
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(u16(at, limit)));
    }

    static bool isTrueTypeTag(std::uint32_t tag) { return tag == 0x00010000u || tag == 0x74727565u; } // 'true'

    bool findFontStart()
    {
        const std::uint64_t size = mBytes.size();
        const std::uint32_t tag = u32(0, size);
        if (tag == 0x74746366u) // 'ttcf'
        {
            // For a collection the first face is used; its offset stands at byte 12, after the
            // tag, version and face count.
            const std::uint32_t version = u32(4, size);
            if ((version != 0x00010000u && version != 0x00020000u) || u32(8, size) == 0)
            {
                return false;
            }
            mFontStart = u32(12, size);
            // The second test of mFailed is needed because reading the tag at mFontStart can
            // itself fail.
            return !mFailed && isTrueTypeTag(u32(mFontStart, size)) && !mFailed;
        }
        mFontStart = 0;
        return !mFailed && isTrueTypeTag(tag);
    }

    // The first directory entry with the tag, as the rasteriser looks it up; absent or outside the file: nullopt.
    std::optional<Table> table(const char* tag)
    {
        const std::uint64_t size = mBytes.size();
        const std::uint32_t count = u16(mFontStart + 4, size);
        const std::uint64_t directory = mFontStart + 12;
        // The directory starts 12 bytes into the face and has 16 bytes per entry, so 10 tables
        // need bytes 12 to 171 after the start.
        if (mFailed || directory + 16ull * count > size)
        {
            mFailed = true;
            return std::nullopt;
        }
        // Going through unsigned char keeps a negative char from spreading its sign bits. "cmap"
        // becomes 0x636D6170.
        const std::uint32_t wanted = (static_cast<std::uint32_t>(static_cast<unsigned char>(tag[0])) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(tag[1])) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(tag[2])) << 8) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(tag[3]));
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const std::uint64_t entry = directory + 16ull * i;
            if (u32(entry, size) == wanted)
            {
                // Table offsets count from the start of the file, not of the face, so mFontStart
                // is not added.
                Table found{u32(entry + 8, size), u32(entry + 12, size)};
                // An offset of 0 reads as "missing" to the rasteriser.
                if (found.offset == 0 || found.end() > size)
                {
                    return std::nullopt;
                }
                return found;
            }
        }
        return std::nullopt;
    }

    bool readTables()
    {
        const auto cmap = table("cmap");
        const auto loca = table("loca");
        const auto head = table("head");
        const auto glyf = table("glyf");
        const auto hhea = table("hhea");
        const auto hmtx = table("hmtx");
        const auto maxp = table("maxp");
        if (mFailed || !cmap || !loca || !head || !glyf || !hhea || !hmtx || !maxp)
        {
            return false;
        }
        mCmap = *cmap;
        mGlyf = *glyf;
        // These lengths cover the fields read below, the furthest being at byte 50 in head, 34 in
        // hhea and 4 in maxp.
        if (head->length < 54 || hhea->length < 36 || maxp->length < 6)
        {
            return false;
        }
        const std::uint32_t unitsPerEm = u16(head->offset + 18, head->end());
        mLongLoca = u16(head->offset + 50, head->end());
        if (unitsPerEm < 16 || unitsPerEm > 16384 || mLongLoca > 1)
        {
            return false;
        }
        const std::int32_t ascent = s16(hhea->offset + 4, hhea->end());
        const std::int32_t descent = s16(hhea->offset + 6, hhea->end());
        // Descent is normally negative, so 1900 and -500 give a height of 2400. A zero or negative
        // height offers no usable scale.
        if (ascent - descent <= 0)
        {
            return false;
        }
        mGlyphCount = u16(maxp->offset + 4, maxp->end());
        const std::uint32_t longMetrics = u16(hhea->offset + 34, hhea->end());
        if (mGlyphCount == 0 || longMetrics == 0)
        {
            return false;
        }
        // The first longMetrics glyphs take 4 bytes each, the rest 2. With 100 glyphs and 60 long
        // entries that is 240 + 80 = 320 bytes.
        const std::uint64_t shortMetrics = mGlyphCount > longMetrics ? mGlyphCount - longMetrics : 0;
        if (4ull * longMetrics + 2ull * shortMetrics > hmtx->length)
        {
            return false;
        }
        // Every glyph's bytes: non-decreasing offsets that stay inside the glyph table.
        const std::uint64_t entrySize = mLongLoca != 0 ? 4 : 2;
        // There is one offset more than there are glyphs, because a glyph ends where the next one
        // starts.
        if ((mGlyphCount + 1ull) * entrySize > loca->length)
        {
            return false;
        }
        mGlyphStart.resize(mGlyphCount + 1ull);
        for (std::uint32_t i = 0; i <= mGlyphCount; ++i)
        {
            const std::uint64_t at = loca->offset + i * entrySize;
            // The short form stores half the offset, so 150 means byte 300.
            const std::uint64_t start = mLongLoca != 0 ? u32(at, loca->end()) : 2ull * u16(at, loca->end());
            // This order is what lets checkGlyphBytes subtract a glyph's start from its end
            // without wrapping.
            if (start > mGlyf.length || (i > 0 && start < mGlyphStart[i - 1]))
            {
                return false;
            }
            mGlyphStart[i] = start;
        }
        return !mFailed;
    }

    bool chooseCharacterMap()
    {
        const std::uint64_t end = mCmap.end();
        const std::uint32_t count = u16(mCmap.offset + 2, end);
        std::uint64_t chosen = 0;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const std::uint64_t record = mCmap.offset + 4 + 8ull * i;
            const std::uint32_t platform = u16(record, end);
            const std::uint32_t encoding = u16(record + 2, end);
            // The last record of a kind the rasteriser understands wins, as it does there.
            if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0)
            {
                // The record's offset counts from the start of the cmap table. That table cannot
                // lie at 0, since table() refuses it, so 0 is free to mean that no record was
                // chosen.
                chosen = mCmap.offset + u32(record + 4, end);
            }
        }
        if (mFailed || chosen == 0 || chosen + 4 > end)
        {
            return false;
        }
        mMap = chosen;
        mMapFormat = u16(mMap, end);
        // Formats 0, 6, 12 and 13 have a size that can be tested here once. Format 4 follows
        // offsets held in its own arrays, so here it only needs one segment (the field holds twice
        // the count), and format4 bounds each read.
        switch (mMapFormat)
        {
        case 0:
            return u16(mMap + 2, end) >= 6 && mMap + u16(mMap + 2, end) <= end && !mFailed;
        case 6:
            return mMap + 10 + 2ull * u16(mMap + 8, end) <= end && !mFailed;
        case 4:
            return u16(mMap + 6, end) >= 2 && !mFailed;
        case 12:
        case 13:
            return mMap + 16 + 12ull * u32(mMap + 12, end) <= end && !mFailed;
        default:
            return false;
        }
    }

    // The rasteriser's code point lookup, with every read checked against the character map table.
    std::optional<std::uint32_t> glyphIndex(std::int32_t codePoint)
    {
        const std::uint64_t end = mCmap.end();
        const std::uint64_t m = mMap;
        std::uint32_t glyph = 0;
        if (mMapFormat == 0)
        {
            const std::int64_t bytes = u16(m + 2, end);
            // The length includes a 6-byte header, so 262 covers code points 0 to 255.
            glyph = codePoint < bytes - 6 ? u8(m + 6 + static_cast<std::uint64_t>(codePoint), end) : 0;
        }
        else if (mMapFormat == 6)
        {
            const std::uint32_t first = u16(m + 6, end);
            const std::uint32_t count = u16(m + 8, end);
            const auto cp = static_cast<std::uint32_t>(codePoint);
            // With first 32 and count 95 the map covers 32 to 126; others get glyph 0.
            glyph = cp >= first && cp < first + count ? u16(m + 10 + (cp - first) * 2ull, end) : 0;
        }
        else if (mMapFormat == 4)
        {
            glyph = format4(codePoint);
        }
        else
        {
            const std::uint32_t groups = u32(m + 12, end);
            std::int64_t low = 0;
            std::int64_t high = groups;
            const auto cp = static_cast<std::uint32_t>(codePoint);
            // Binary search over the half-open range [low, high) of 12-byte groups, stopping early
            // once a read fails.
            while (low < high && !mFailed)
            {
                const std::int64_t mid = low + ((high - low) >> 1);
                const std::uint64_t group = m + 16 + static_cast<std::uint64_t>(mid) * 12;
                const std::uint32_t startChar = u32(group, end);
                const std::uint32_t endChar = u32(group + 4, end);
                if (cp < startChar)
                {
                    high = mid;
                }
                else if (cp > endChar)
                {
                    low = mid + 1;
                }
                else
                {
                    const std::uint32_t startGlyph = u32(group + 8, end);
                    // Format 12 numbers glyphs along the group, format 13 gives the whole group
                    // one glyph. For a group starting at character 100 with glyph 500, character
                    // 105 gives 505 or 500.
                    glyph = mMapFormat == 12 ? startGlyph + (cp - startChar) : startGlyph;
                    break;
                }
            }
        }
        // Keeps a failed read apart from glyph 0, which is a valid answer.
        if (mFailed)
        {
            return std::nullopt;
        }
        return glyph;
    }

    // Follows the search steps that the file's own helper fields prescribe instead of deriving
    // them from the segment count, so that the same places are read. The fields may disagree with
    // the arrays, hence the limit on each read.
    std::uint32_t format4(std::int32_t codePoint)
    {
        const std::uint64_t end = mCmap.end();
        const std::uint64_t m = mMap;
        const std::uint32_t segments = u16(m + 6, end) >> 1;
        std::uint32_t searchRange = u16(m + 8, end) >> 1;
        std::uint32_t entrySelector = u16(m + 10, end);
        const std::uint32_t rangeShift = u16(m + 12, end) >> 1;
        const std::uint64_t endCount = m + 14;
        std::uint64_t search = endCount;
        if (codePoint > 0xFFFF)
        {
            return 0;
        }
        const auto cp = static_cast<std::uint32_t>(codePoint);
        if (cp >= u16(search + rangeShift * 2ull, end))
        {
            search += rangeShift * 2ull;
        }
        // The search starts one entry before the array and ends one before the answer. Take
        // segment ends 0x7E, 0xFF, 0x2FF and 0xFFFF, halved range 4, selector 2, shift 0 and code
        // point 0xE9: the step of 2 sees 0xFF and stays, the step of 1 sees 0x7E and moves, and
        // adding the entry back gives item 1.
        search -= 2;
        while (entrySelector != 0 && !mFailed)
        {
            searchRange >>= 1;
            if (cp > u16(search + searchRange * 2ull, end))
            {
                search += searchRange * 2ull;
            }
            --entrySelector;
        }
        search += 2;
        const auto item = static_cast<std::uint16_t>((search - endCount) >> 1);
        const std::uint32_t start = u16(m + 14 + segments * 2ull + 2 + 2ull * item, end);
        const std::uint32_t last = u16(endCount + 2ull * item, end);
        // The segment found is merely the candidate; a code point in the gap before it has no
        // glyph.
        if (cp < start || cp > last)
        {
            return 0;
        }
        const std::uint32_t offset = u16(m + 14 + segments * 6ull + 2 + 2ull * item, end);
        if (offset == 0)
        {
            const std::int32_t delta = s16(m + 14 + segments * 4ull + 2 + 2ull * item, end);
            // The sum wraps at 65536: code point 65 with delta -29 gives glyph 36.
            return static_cast<std::uint16_t>(static_cast<std::int32_t>(cp) + delta);
        }
        // The offset counts from the position of its own array entry, which is why that address is
        // added again. With offset 8, the fourth character of a segment is read 14 bytes after the
        // entry.
        return u16(offset + (cp - start) * 2ull + m + 14 + segments * 6ull + 2 + 2ull * item, end);
    }

    // One glyph as the outline reader walks it; composites recurse into their parts.
    bool checkGlyph(std::uint32_t glyph, int depth)
    {
        // A requested glyph has depth 0, and depth 32 is still accepted. The index test comes
        // first because it guards the lookup in mGlyphState.
        if (glyph >= mGlyphCount || depth > kMaxCompositeDepth || mGlyphState[glyph] == State::Visiting)
        {
            return false;
        }
        if (mGlyphState[glyph] == State::Good)
        {
            return true;
        }
        mGlyphState[glyph] = State::Visiting;
        const bool good = checkGlyphBytes(glyph, depth);
        mGlyphState[glyph] = good ? State::Good : State::Unseen;
        return good;
    }

    bool checkGlyphBytes(std::uint32_t glyph, int depth)
    {
        const std::uint64_t g = mGlyf.offset + mGlyphStart[glyph];
        const std::uint64_t end = mGlyf.offset + mGlyphStart[glyph + 1];
        // A glyph without bytes, such as a space, is valid and keeps a point count of 0.
        if (g == end)
        {
            return true;
        }
        // The header is five 16-bit values: the contour count and the box.
        if (end - g < 10)
        {
            return false;
        }
        // The packer sizes a glyph's cell from this box; an inverted one gives it a negative size.
        if (s16(g + 2, end) > s16(g + 6, end) || s16(g + 4, end) > s16(g + 8, end))
        {
            return false;
        }
        const std::int32_t contours = s16(g, end);
        if (contours > 0)
        {
            return checkSimpleGlyph(glyph, g, end, static_cast<std::uint32_t>(contours));
        }
        if (contours < 0)
        {
            return checkCompositeGlyph(glyph, g, end, depth);
        }
        return true;
    }

    bool checkSimpleGlyph(std::uint32_t glyph, std::uint64_t g, std::uint64_t end, std::uint32_t contours)
    {
        const std::uint64_t endPoints = g + 10;
        const std::uint32_t instructions = u16(endPoints + 2ull * contours, end);
        std::uint64_t at = endPoints + 2ull * contours + 2 + instructions;
        // The last contour's end point is the highest point index, so 11 means 12 points. contours
        // is at least 1 here, which keeps the position inside the array.
        const std::uint32_t points = 1 + u16(endPoints + 2ull * contours - 2, end);
        if (mFailed)
        {
            return false;
        }
        // The count comes from a 16-bit field, so this holds at most 65536 flags.
        std::vector<std::uint8_t> flags(points);
        std::uint32_t repeat = 0;
        std::uint8_t flag = 0;
        for (std::uint32_t i = 0; i < points; ++i)
        {
            if (repeat == 0)
            {
                flag = static_cast<std::uint8_t>(u8(at++, end));
                if ((flag & 8) != 0)
                {
                    // The repeat byte counts further points: a flag followed by 3 covers four
                    // points and takes two bytes.
                    repeat = u8(at++, end);
                }
            }
            else
            {
                --repeat;
            }
            flags[i] = flag;
        }
        for (const std::uint8_t f : flags) // x then y coordinates: one byte, two bytes or none
        {
            // Only the space taken by the coordinates matters, not their values. A point with none
            // of these bits set needs 2 bytes for x and 2 for y.
            at += (f & 2) != 0 ? 1 : ((f & 16) != 0 ? 0 : 2);
        }
        for (const std::uint8_t f : flags)
        {
            at += (f & 4) != 0 ? 1 : ((f & 32) != 0 ? 0 : 2);
        }
        if (mFailed || at > end)
        {
            return false;
        }
        // The contour walk: a contour that starts off the curve looks at the point after it, which must exist.
        std::uint32_t nextMove = 0;
        std::uint32_t contour = 0;
        for (std::uint32_t i = 0; i < points; ++i)
        {
            // nextMove is the index where the next contour starts; points in between need no look.
            // End points 3 and 7 give starts 0 and 4, then 8, which ends the walk.
            if (nextMove != i)
            {
                continue;
            }
            if ((flags[i] & 1) == 0)
            {
                if (i + 1 >= points)
                {
                    return false;
                }
                if ((flags[i + 1] & 1) != 0)
                {
                    ++i;
                }
            }
            if (contour >= contours)
            {
                return false;
            }
            nextMove = 1 + u16(endPoints + 2ull * contour, end);
            ++contour;
        }
        // Two more per contour are counted on top of the points, so 8 points in 2 contours count
        // as 12.
        mGlyphPoints[glyph] = points + 2ull * contours;
        return !mFailed;
    }

    bool checkCompositeGlyph(std::uint32_t glyph, std::uint64_t g, std::uint64_t end, int depth)
    {
        std::uint64_t at = g + 10;
        std::uint64_t total = 0;
        bool more = true;
        while (more)
        {
            const std::uint32_t flags = u16(at, end);
            const std::uint32_t part = u16(at + 2, end);
            at += 4;
            if ((flags & 2) == 0) // point matching is not supported by the outline reader
            {
                return false;
            }
            // The two offsets of a part are words or bytes. After them may come one, two or four
            // 2-byte scale values, and the tests below take the first of the three bits that is
            // set.
            at += (flags & 1) != 0 ? 4 : 2;
            if ((flags & 8) != 0)
            {
                at += 2;
            }
            else if ((flags & 64) != 0)
            {
                at += 4;
            }
            else if ((flags & 128) != 0)
            {
                at += 8;
            }
            if (mFailed || at > end)
            {
                return false;
            }
            // A part index past the glyph count draws nothing there; anything else must itself be readable.
            if (part < mGlyphCount)
            {
                if (!checkGlyph(part, depth + 1))
                {
                    return false;
                }
                // The part's count is final once checkGlyph has succeeded. A part named twice is
                // added twice, even though it was walked once.
                total += mGlyphPoints[part];
                if (total > kMaxGlyphPoints)
                {
                    return false;
                }
            }
            // Each turn moves at least 6 bytes on and fails past the glyph's end, so a file that
            // keeps this bit set still ends the loop.
            more = (flags & 32) != 0;
        }
        mGlyphPoints[glyph] = total;
        return true;
    }

    std::span<const std::uint8_t> mBytes;
    bool mFailed = false;
    std::uint64_t mFontStart = 0;
    Table mCmap;
    Table mGlyf;
    std::uint32_t mLongLoca = 0;
    std::uint32_t mGlyphCount = 0;
    // Offsets within the glyph table, with one closing entry after the last glyph.
    std::vector<std::uint64_t> mGlyphStart;
    // Position in the file, not within the cmap table.
    std::uint64_t mMap = 0;
    std::uint32_t mMapFormat = 0;
    std::vector<State> mGlyphState;
    // An entry is meaningful only once the glyph's state is Good.
    std::vector<std::uint64_t> mGlyphPoints;
};

} // namespace

// The answer holds for these code points and the parts they use; outlines of other glyphs are not
// looked at. Pass the same list that will be rasterised.
bool isReadableFont(std::span<const std::uint8_t> bytes, std::span<const std::int32_t> codePoints)
{
    return Checker(bytes).run(codePoints);
}

} // namespace zq
