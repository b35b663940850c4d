// Assorted server notices: every record kind's fields from its frame, the point notice with and without its
// number, the close notice's sub-code, and the frames that are no notice (short, C2, unknown opcode).
#include "net/NoticeMessages.hpp"

#include "tests/net/TestFrames.hpp"

#include <gtest/gtest.h>

namespace zq
{
namespace
{

using namespace testframes;

// Checks the parser that turns a received frame into an optional notice record, in both
// directions. One test pairs each well-formed frame with the complete record it must give. The
// other feeds frames that are too short, carry a different head or have an opcode or sub-code
// outside the family, and expects an empty result. The helper here builds an expected record: it
// constructs one of the given kind, lets the caller's lambda set the fields that the frame
// carries, and returns it, so whatever the lambda leaves alone keeps its constructed value.
ServerNotice notice(ServerNoticeKind kind, auto&& fill)
{
    ServerNotice n(kind);
    fill(n);
    return n;
}

TEST(NoticeMessagesTest, eachRecordKindReadsItsFields)
{
    // Rows are aggregates, so the frame comes first and the expected record second. Offsets in the
    // comments below count from the head byte: in these frames the head takes bytes 0 and 1 and
    // the opcode is byte 2.
    const struct
    {
        Bytes frame;
        ServerNotice expected;
    } cases[] = {
        {c1({0x01, 0x80, 0x2A, 'H', 'i', 0, 'x'}), notice(ServerNoticeKind::ObjectText,
                                                          [](auto& n)
                                                          {
                                                              // The id is sent high byte first and its top bit is
                                                              // not part of it: 0x80 0x2A gives 0x002A, not
                                                              // 0x802A.
                                                              n.id = 0x2A;
                                                              // The zero byte ends the text, so the trailing 'x'
                                                              // must not show up.
                                                              n.text = "Hi";
                                                          })},
        {c1({0x0B, 7, 9}), notice(ServerNoticeKind::Flag0B,
                                  [](auto& n)
                                  {
                                      // The first byte is reduced to a flag: 7 is sent and 1 is
                                      // expected. The second byte, 9, is kept as it is.
                                      n.byteB = 1;
                                      n.byteA = 9;
                                  })},
        {c1({0x1B, 3, 0x01, 0x02}), notice(ServerNoticeKind::Object1B,
                                           [](auto& n)
                                           {
                                               n.byteA = 3;
                                               // High byte first here: 0x01 0x02 gives 0x0102.
                                               n.id = 0x0102;
                                           })},
        {c1({0x29, 0, 0x05, 0x01}), notice(ServerNoticeKind::SlowDown, [](auto& n) { n.value16 = 0x0105; })},
        {c1({0x60, 4}), notice(ServerNoticeKind::Value60, [](auto& n) { n.byteA = 4; })},
        // Names stop at their eight-byte width even without a zero byte.
        {c1({0x61, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 5}), notice(ServerNoticeKind::NameAnnounce,
                                                                       [](auto& n)
                                                                       {
                                                                           n.text = "ABCDEFGH";
                                                                           // Read from byte 11, right after the eight name
                                                                           // bytes at 3 to 10, which makes 12 bytes the
                                                                           // shortest frame of this kind.
                                                                           n.byteA = 5;
                                                                       })},
        {c1({0x62, 'K', 'a', 'i', 0, 'x', 'x', 'x', 'x', 5, 6}), notice(ServerNoticeKind::NameAnnounce2,
                                                                        [](auto& n)
                                                                        {
                                                                            // The zero ends the name early, but the field still
                                                                            // takes its full eight bytes, so the filler is
                                                                            // skipped and 5 and 6 are found at bytes 11 and 12.
                                                                            n.text = "Kai";
                                                                            n.byteA = 5;
                                                                            n.byteB = 6;
                                                                        })},
        {c1({0x63, 2, 'L', 'o', 'n', 'g', 'e', 'r', 'T', 'h', 'a', 'n'}), notice(ServerNoticeKind::Text63,
                                                                                 [](auto& n)
                                                                                 {
                                                                                     n.byteA = 2;
                                                                                     // Ten letters are sent and the first eight are kept.
                                                                                     n.text = "LongerTh";
                                                                                 })},
        {c1({0x63, 2}), notice(ServerNoticeKind::Text63, [](auto& n) { n.byteA = 2; })}, // the text may be absent
        {c1({0x64, 8, 9}), notice(ServerNoticeKind::Values64,
                                  [](auto& n)
                                  {
                                      // These two values belong in byteD and byteE; byteA to byteC
                                      // must stay as constructed.
                                      n.byteD = 8;
                                      n.byteE = 9;
                                  })},
        {c1({0xF3, 0x08, 0x80, 0x07, 1}), notice(ServerNoticeKind::ObjectF308,
                                                 [](auto& n)
                                                 {
                                                     // Same id form as in the object text: 0x80 0x07
                                                     // gives 7 once the top bit is dropped.
                                                     n.id = 7;
                                                     n.byteA = 1;
                                                 })},
        {c1({0xF3, 0x22, 0x34, 0x12}), notice(ServerNoticeKind::ValueF322, [](auto& n) { n.value16 = 0x1234; })},
        {c1({0xF3, 0x23, 'G', 'u', 'i', 'l', 'd', 0, 0, 0, 77, 'O', 't', 'h', 'e', 'r', 0, 0, 0, 99}),
         notice(ServerNoticeKind::NamesF323,
                [](auto& n)
                {
                    n.text = "Guild";
                    n.text2 = "Other";
                    // The byte after the first name, at offset 12, is expected in both byteA and
                    // byteD. The second name fills bytes 13 to 20 and byteE comes from byte 21,
                    // hence the 22-byte minimum.
                    n.byteA = 77;
                    n.byteD = 77;
                    n.byteE = 99;
                })},
        {c1({0xF3, 0x40, 1, 2, 3}), notice(ServerNoticeKind::ValuesF340,
                                           [](auto& n)
                                           {
                                               n.byteA = 1;
                                               n.byteB = 2;
                                               n.byteC = 3;
                                           })},
        {c1({0xA3, 0x00, 0x09, 202, 3}), notice(ServerNoticeKind::Points,
                                                [](auto& n)
                                                {
                                                    // The seven-byte form ends after byteB, so number
                                                    // and hasNumber keep their constructed values.
                                                    n.id = 9;
                                                    n.byteA = 202;
                                                    n.byteB = 3;
                                                })},
        {c1({0xA3, 0x00, 0x09, 1, 3, 0, 0x10, 0x27, 0, 0}), notice(ServerNoticeKind::Points,
                                                                   [](auto& n)
                                                                   {
                                                                       n.id = 9;
                                                                       n.byteA = 1;
                                                                       n.byteB = 3;
                                                                       // The number is read low byte first from byte 8:
                                                                       // 0x10 0x27 0 0 is 0x2710, or 10000. The zero at
                                                                       // byte 7 is skipped; starting there would give
                                                                       // 0x271000 instead.
                                                                       n.number = 10000;
                                                                       n.hasNumber = true;
                                                                   })},
        {c1({0xF3, 0x05}), ServerNotice(ServerNoticeKind::LevelUp)},
        {c1({0xF3, 0x05}, 48), ServerNotice(ServerNoticeKind::LevelUp)},
        {c1({0xF1, 0x02, 1}), notice(ServerNoticeKind::ServerClose, [](auto& n) { n.byteA = 1; })},
        {c1({0x71}), ServerNotice(ServerNoticeKind::Ping)},
    };
    for (const auto& c : cases)
    {
        const auto parsed = parseServerNotice(c.frame);
        // Must be an ASSERT, because the next line dereferences the result. The cast prints the
        // opcode as a number rather than a character.
        ASSERT_TRUE(parsed) << int(c.frame[2]) << " size " << c.frame.size();
        // Compares whole records, so a value that lands in the wrong field fails as well as a
        // wrong value.
        EXPECT_EQ(*parsed, c.expected) << int(c.frame[2]) << " size " << c.frame.size();
    }
}

TEST(NoticeMessagesTest, framesThatAreNoNotice)
{
    // A second argument to c1 or c2 is the total frame size. Most short rows stop one byte before
    // the length their kind needs, so a bound loosened by one shows up here. The C2 and C3 rows
    // reuse opcodes that are accepted under C1, which leaves the head as the reason for refusal.
    const Bytes cases[] = {
        c1({0x01, 0x00}),            // 4 bytes, the text notice needs 5
        c1({0x0B, 1}),               // 4 of 5
        c1({0x1B, 1, 0}),            // 5 of 6
        c1({0x29, 0, 5}),            // 5 of 6
        c1({0x60}),                  // 3 of 4
        c1({0x61}, 11),              // 11 of 12
        c1({0x62}, 12),              // 12 of 13
        c1({0x64, 1}),               // 4 of 5
        c1({0xF3, 0x08}, 6),         // 6 of 7
        c1({0xF3, 0x22}, 5),         // 5 of 6
        c1({0xF3, 0x23}, 21),        // 21 of 22
        c1({0xF3, 0x40}, 6),         // 6 of 7
        c1({0xA3}, 6),               // 6 of 7
        c1({0xF3}),                  // no sub-code
        c1({0xF3, 0x03}, 60),        // not a notice sub-code
        c1({0xF1, 0x03, 1}),         // the close notice is F1 02 only
        c1({0xF1, 0x02}),            // 4 of 5
        c1({0x02}, 20),              // an opcode of another family
        c2({0x01, 0x00, 0x05, 'a'}), // C2 01
        c2({0xF3, 0x05}, 10),        // C2 F3 05
        c2({0x71}),                  // C2 71
        Bytes{0xC3, 3, 0x71},        // not a plain head
        Bytes{0xC1, 2},              // no opcode
        Bytes{},
    };
    for (const auto& frame : cases)
    {
        // The table includes frames of two bytes and of none, so the opcode is read for the
        // message only when byte 2 exists; otherwise -1 is printed.
        EXPECT_FALSE(parseServerNotice(frame)) << (frame.size() > 2 ? int(frame[2]) : -1) << " size " << frame.size();
    }
    // The F3 reader is called directly here with a six-byte 0x29 frame, long enough to be a
    // slow-down notice. It must refuse the frame itself instead of relying on its caller to have
    // checked the opcode.
    EXPECT_FALSE(parseServerNoticeF3(c1({0x29, 0, 5, 0})));
}

} // namespace
} // namespace zq
