// The guild panel: name and score, the notice in two lines, the member list with its scroll bar and remove
// buttons, the help texts outside a guild; and the guild dialog on the same panel: the master's yes/no
// question or the creation form with name field, 8x8 mark editor and palette.
#pragma once

#include "ui/TextField.hpp"
#include "ui/WindowFrame.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zq
{

class Audio;
class GameData;
class GuildMarkCache;
class GuildRegistry;
class Input;
class Texture;
class TextureCache;
class UiCanvas;
struct UiMouse;

/// A text longer than 14 bytes cut into two at the first blank in [n/2 - 2, n/2 + 2], else at n/2 + 2; the
/// blank starts the second part. Shorter texts stay whole with an empty second part.
std::pair<std::string, std::string> splitInTwoLines(std::string_view text);

struct GuildMember
{
    std::string name; ///< Windows-1252 bytes as received
    std::uint8_t number = 0;
    std::uint8_t server = 0xff; ///< 0xFF offline, else the server index 0..127
};

/// What the guild window's buttons asked for in a frame.
struct GuildWindowMouseResult
{
    std::int32_t member = 0;
    bool removeRequested = false;
    bool closeRequested = false;
    bool okPressed = false;
    bool cancelPressed = false;
};

/// A plain member of the world scene. Main thread only.
class GuildWindow
{
public:
    static constexpr int kPageRows = 24;

    using MouseResult = GuildWindowMouseResult;

    struct ScrollBar
    {
        float thumbTop = 0;
        float thumbHeight = 0;
    };

    explicit GuildWindow(TextureCache& textures);

    /// Shows the first 24 members (offset at its maximum).
    void setMembers(std::vector<GuildMember> list, std::uint32_t guildScore, std::string_view heroName);
    /// None for an index outside the list.
    const GuildMember* member(std::int32_t index) const;
    /// -1 shows later members, +1 earlier ones, a page at a time.
    void scroll(std::int32_t pages);
    /// The notice as received (Windows-1252).
    void setNoticeLines(std::string_view text);
    /// 0 the question, 1 the creation form (its name emptied; mark and colour kept).
    void openDialog(std::int32_t kind);
    void closeDialog();
    void handleKeys(const Input& input);
    /// True when the mouse is over the panel or a drag runs. The wheel over a member list is taken (`wheel` becomes
    /// 0) and scrolls it.
    bool handleMouse(UiMouse& mouse, bool rightHeld, float& wheel, std::string_view heroName, MouseResult& result,
                     Audio& audio);
    void prepare(UiCanvas& canvas, const GameData& data, const UiMouse& mouse, const GuildRegistry& registry,
                 GuildMarkCache& marks, std::int32_t guildIndex, std::string_view heroName, double time) const;

    ScrollBar scrollBar() const;
    std::int32_t listSize() const { return static_cast<std::int32_t>(members.size()); }
    /// The y of a visible row i (counted from the bottom) and its member index.
    std::pair<float, std::int32_t> row(std::int32_t i) const;
    std::int32_t visibleRows() const;
    /// The hero may use the row's remove button: he is the master, or it is his own row.
    bool mayRemove(std::int32_t index, std::string_view heroName) const;

    WindowFrame frame;
    const Texture* markCellFrame = nullptr;
    const Texture* fieldBack = nullptr;
    const Texture* okButton = nullptr;
    const Texture* okButtonHover = nullptr;
    const Texture* cancelButton = nullptr;
    const Texture* cancelButtonHover = nullptr;
    const Texture* scrollArrow = nullptr;
    const Texture* scrollTrack = nullptr;
    const Texture* scrollThumb = nullptr;
    bool open = false;
    std::int32_t memberCount = -1;
    std::uint32_t score = 0;
    std::vector<GuildMember> members;
    bool heroIsMaster = false;
    std::int32_t scrollOffset = 0;
    bool draggingThumb = false;
    float dragOffset = 0;
    std::array<std::string, 2> notice;
    bool dialogOpen = false;
    std::int32_t dialogKind = 0;
    TextField nameField{8, false};
    std::array<std::uint8_t, 64> mark{};
    std::int32_t selectedColour = 0;

private:
    void clampOffset(std::int32_t offset);
    void prepareDialog(UiCanvas& canvas, const GameData& data, const UiMouse& mouse, GuildMarkCache& marks,
                       double time) const;
    void prepareList(UiCanvas& canvas, const GameData& data, const UiMouse& mouse, const GuildRegistry& registry,
                     GuildMarkCache& marks, std::int32_t guildIndex, std::string_view heroName) const;
    void drawMarkCell(UiCanvas& canvas, GuildMarkCache& marks, float x, float y, float size, int colour) const;
};

} // namespace zq
