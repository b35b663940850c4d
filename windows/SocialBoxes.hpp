// The modal question boxes of the world scene: invitations, the trade money entry and confirmation, the
// masked guild removal code and short messages. One box shows, at most one waits.
#pragma once

#include "ui/TextField.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zq
{

class Audio;
class Input;
class Texture;
class TextureCache;
class UiCanvas;
struct UiMouse;

/// One box. Kind 0 is no box; 1 party, 2 guild, 3 trade invitation, 4 money entry, 5 member removal,
/// 6 trade confirmation, 7 information, 8 the world scene's own question.
struct SocialBox
{
    std::int32_t kind = 0;
    std::vector<std::string> texts; ///< UTF-8 lines
    std::uint32_t colour = 0xffffffff;
    std::uint16_t subject = 0; ///< who asked: the inviter of a party or guild invitation, handed back with the answer
};

/// The player's answer to a box (or the no of one that had to make room).
struct SocialBoxAnswer
{
    std::int32_t kind = 0;
    bool yes = false;
    std::string text;          ///< the field's text when answered
    std::uint16_t subject = 0; ///< the answered box's subject

    friend bool operator==(const SocialBoxAnswer&, const SocialBoxAnswer&) = default;
};

/// A plain member of the world scene; it sends nothing itself, it hands the answers back. Main thread only.
class SocialBoxes
{
public:
    using Answer = SocialBoxAnswer;

    explicit SocialBoxes(TextureCache& textures);

    /// Shows the box, or lets it wait when one shows (replacing a waiting one).
    void push(SocialBox box);
    /// Shows the box at once; a shown box that still wants an answer (kinds 1, 2, 3, 8) waits again.
    void show(SocialBox box);
    /// The answers of the invitations (kinds 1, 2, 3, 8) that had to make room unanswered: each a no, so that its
    /// sender is not left waiting. The scene sends them as it sends the player's answers.
    std::vector<Answer> takeDeclined();
    /// The waiting box, if any, becomes the shown one.
    void closeCurrent();
    /// Drops the waiting and the shown box of that kind.
    void cancel(std::int32_t kind);

    /// Uses every click while a box shows; the answer, when one was given this frame.
    std::optional<Answer> handleMouse(UiMouse& mouse, const Input& input, Audio& audio);
    void prepare(UiCanvas& canvas, const UiMouse& mouse, double time) const;

    bool isShown() const { return current.kind != 0; }

    const Texture* boxTexture = nullptr;
    const Texture* boxMiddle = nullptr;
    const Texture* boxEdge = nullptr;
    const Texture* okButton = nullptr;
    const Texture* okButtonHover = nullptr;
    const Texture* cancelButton = nullptr;
    const Texture* cancelButtonHover = nullptr;
    SocialBox current;
    std::optional<SocialBox> queued;
    TextField field;
    std::vector<Answer> declined;

private:
    void open(SocialBox box);
    /// The box waits behind `shown`; a waiting invitation it replaces is declined unless a kept box answers for it.
    void queue(SocialBox box, const SocialBox& shown);
    void drawLargeBox(UiCanvas& canvas, const UiMouse& mouse) const;
};

} // namespace zq
