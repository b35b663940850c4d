// The number pad: its titles per purpose, shuffled buttons, the digits clicked in, its drawing and what it sends.
#include "ui/NumberPad.hpp"

#include "core/Audio.hpp"
#include "data/GameData.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "ui/UiDrawing.hpp"
#include "ui/UiMouse.hpp"
#include "ui/UiStyle.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace zq
{

namespace
{

using uistyle::kWhite;
constexpr float kBoxLeft = 213.0f;
constexpr float kBoxWidth = 213.0f;
constexpr float kPadLeft = 223.0f;
constexpr float kButtonSize = 32.0f;

struct Titles
{
    int title = 0;
    int second = 0;
};

// Gives the ids of the two title texts for a purpose. Purposes 2 and 6 share a pair, so they look
// alike to the player; an unlisted purpose gives two zeros.
Titles titlesOf(int purpose)
{
    switch (purpose)
    {
    case 1:
        return {690, 695};
    case 2:
        return {691, 697};
    case 3:
        return {692, 697};
    case 4:
        return {693, 695};
    case 5:
        return {694, 696};
    case 6:
        return {691, 697};
    default:
        return {};
    }
}

// The digits read as a decimal number; leading zeros are allowed. Entries are at most seven digits.
std::uint32_t typedNumber(std::string_view digits)
{
    // Seven digits reach at most 9,999,999, well inside 32 bits. "0120" runs through 0, 1, 12 and
    // 120.
    std::uint32_t value = 0;
    for (const char digit : digits)
    {
        value = value * 10 + static_cast<std::uint32_t>(digit - '0');
    }
    return value;
}

bool allSame(std::string_view digits)
{
    // Compares each digit with the first. Empty text gives true without front() being called, as
    // the test then never runs.
    return std::all_of(digits.begin(), digits.end(), [&](char c) { return c == digits.front(); });
}

void drawCentredBold(UiCanvas& canvas, float y, std::string_view text)
{
    const float width = boldTextWidth(canvas, text);
    // Rounded down to a whole unit: a text 101 wide starts at 269, not 269.5.
    drawBoldText(canvas, std::floor(320.0f - width / 2.0f), y, text, 0xffffc4c4, 0);
}

} // namespace

NumberPad::NumberPad(TextureCache& textures, const GameData& data)
    : gameData(&data), boxMiddle(textures.get("Interface/Message_box1.jpg", false)),
      boxEdge(textures.get("Interface/Message_box2.jpg", false)), bar(textures.get("Interface/bar.jpg", false)),
      button(textures.get("Interface/Item_box.jpg", false)),
      buttonPressed(textures.get("Interface/InventoryBox2.jpg", false)), random(std::random_device{}())
{
    ok = textures.get("Interface/ok.jpg", false);
    okHovered = textures.get("Interface/ok2.jpg", false);
    cancel = textures.get("Interface/cancel.jpg", false);
    cancelHovered = textures.get("Interface/cancel2.jpg", false);
    back = textures.get("Interface/back1.jpg", false);
    backHovered = textures.get("Interface/back2.jpg", false);
    backPressed = textures.get("Interface/back3.jpg", false);
    shuffle();
}

// Starts each entry with a new button order and nothing typed, since Cancel and OK may leave old
// digits behind. A purpose other than 0 is what makes the pad show and take input.
void NumberPad::open(int newPurpose)
{
    shuffle();
    typed.clear();
    purpose = newPurpose;
}

// Starts from the digits in order and swaps random pairs of places twenty times. Swapping keeps
// each digit on exactly one button, and a pair that names the same place twice changes nothing.
void NumberPad::shuffle()
{
    for (int i = 0; i < 10; ++i)
    {
        layout[static_cast<std::size_t>(i)] = i;
    }
    for (int i = 0; i < 20; ++i)
    {
        const std::uint32_t a = random();
        const std::uint32_t b = random();
        std::swap(layout[a % 10], layout[b % 10]);
    }
}

int NumberPad::entryLength() const
{
    // Purposes 2, 3 and 6 take seven digits, the others four. The bar's width, the typing limit
    // and the OK check all rest on this.
    return purpose == 2 || purpose == 3 || purpose == 6 ? 7 : 4;
}

// Turns a position into a button: 0 to kBack count along rows of five, then kOk and kCancel, or -1
// for none. Place 7 is column 2 of row 1, so its area starts at (303, 190). The result is a place
// on the pad, not a digit; layout gives the digit.
int NumberPad::buttonAt(float x, float y) const
{
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    // The hit rows step by 40 from y 150, while the drawn rows step by 38 from 154.
    for (int i = 0; i <= kBack; ++i)
    {
        const float left = kPadLeft + 40.0f * static_cast<float>(i % 5);
        const float top = 150.0f + 40.0f * static_cast<float>(i / 5);
        if (fx >= left && fx < left + kButtonSize && fy >= top && fy < top + kButtonSize)
        {
            return i;
        }
    }
    // The position is already rounded down, so the inclusive 255 accepts anything below 256.
    if (fy >= 235.0f && fy <= 255.0f)
    {
        if (fx >= 265.0f && fx < 335.0f)
        {
            return kOk;
        }
        if (fx >= 343.0f && fx < 413.0f)
        {
            return kCancel;
        }
    }
    return -1;
}

void NumberPad::draw(UiCanvas& canvas, const UiMouse& mouse) const
{
    if (purpose == 0)
    {
        return;
    }
    const int hovered = buttonAt(mouse.x, mouse.y);
    const bool pressed = mouse.held;

    constexpr float kBoxU = 0.83203125f;
    constexpr float kBoxV = 0.625f;
    drawImage(canvas, boxEdge, kBoxLeft, 100.0f, kBoxWidth, 5.0f, 0.0f, 0.0f, kBoxU, kBoxV, kWhite, 1);
    // Four 40 high pieces fill 105 to 265 between the two 5 high edges, so the box runs from 100
    // to 270 without gaps.
    for (const float top : {105.0f, 145.0f, 185.0f, 225.0f})
    {
        drawImage(canvas, boxMiddle, kBoxLeft, top, kBoxWidth, 40.0f, 0.0f, 0.0f, kBoxU, kBoxV, kWhite, 1);
    }
    drawImage(canvas, boxEdge, kBoxLeft, 265.0f, kBoxWidth, 5.0f, 0.0f, 0.0f, kBoxU, kBoxV, kWhite, 1);

    const Titles titles = titlesOf(purpose);
    drawCentredBold(canvas, 110.0f, gameData->text(titles.title));
    drawCentredBold(canvas, 122.0f, gameData->text(titles.second));

    const int length = entryLength();
    // Each digit past four adds 13 units: 52 for four digits, 52 + 39 = 91 for seven.
    const float barWidth = 52.0f + 13.0f * static_cast<float>(length - 4);
    drawImage(canvas, bar, 320.0f - barWidth / 2.0f, 134.0f, barWidth, 16.0f, 0.0f, 0.0f, 0.625f, 0.5625f, 0xff4d4d4d,
              1);
    // Stars only: the digits never show.
    canvas.drawLargeText(length == 4 ? 298.0f : 281.0f, 132.0f, std::string(typed.size(), '*'), 0xffc48080);

    for (int i = 0; i <= kBack; ++i)
    {
        const float x = kPadLeft + 40.0f * static_cast<float>(i % 5);
        const float y = 154.0f + 38.0f * static_cast<float>(i / 5);
        const bool isHovered = hovered == i;
        // A button looks pressed only while the mouse is over it, so dragging off with the mouse
        // held releases its look.
        const bool isPressed = isHovered && pressed;
        const std::uint32_t tint = isHovered ? 0xffccffff : 0xffa6d9d9;
        drawImage(canvas, button, x, y, kButtonSize, kButtonSize, 0.0f, 0.0f, 1.0f, 1.0f, tint, 1);
        if (i < kBack)
        {
            drawImage(canvas, isPressed ? buttonPressed : button, x, y, kButtonSize, kButtonSize, 0.0f, 0.0f, 1.0f,
                      1.0f, tint, 1);
            canvas.drawLargeText(x + 12.0f, y + (isPressed ? 5.0f : 6.0f),
                                 std::to_string(layout[static_cast<std::size_t>(i)]),
                                 isHovered ? 0xff00c4c4 : 0xffc48080);
        }
        else
        {
            // The Back button has its own picture for each state, laid over the plain slot drawn
            // above, and carries no digit.
            const Texture* face = isPressed ? backPressed : isHovered ? backHovered : back;
            drawImage(canvas, face, x, y, kButtonSize, kButtonSize, 0.0f, 0.0f, 1.0f, 1.0f, tint, 1);
        }
    }

    drawImage(canvas, hovered == kOk ? okHovered : ok, 265.0f, 239.0f, 70.0f, 21.0f, 0.0f, 0.0f, 0.546875f, 0.65625f,
              kWhite, 1);
    drawImage(canvas, hovered == kCancel ? cancelHovered : cancel, 343.0f, 239.0f, 70.0f, 21.0f, 0.0f, 0.0f, 0.546875f,
              0.65625f, kWhite, 1);
}

void NumberPad::handleInput(UiMouse& mouse, ServerSession& session, Audio& audio, std::optional<std::uint32_t>& message)
{
    if (purpose == 0)
    {
        return;
    }
    const int hit = buttonAt(mouse.x, mouse.y);
    const bool clicked = mouse.clicked;
    mouse.clicked = false; // no click passes through an open pad
    if (!clicked || hit < 0)
    {
        return;
    }
    // Sounds for whichever button is hit, even when the click then changes nothing, such as a
    // digit typed into a full entry.
    audio.play("Sound/iButtonClick.wav", 1.0f);
    const auto length = static_cast<std::size_t>(entryLength());

    if (hit == kBack)
    {
        if (!typed.empty())
        {
            typed.pop_back();
        }
        return;
    }
    if (hit == kCancel)
    {
        purpose = 0;
        return;
    }
    if (hit < kBack)
    {
        if (typed.size() < length)
        {
            // The hit is a place, so the digit comes from the shuffled layout, the same lookup
            // that labels the button.
            typed.push_back(static_cast<char>('0' + layout[static_cast<std::size_t>(hit)]));
        }
        return;
    }

    // OK.
    if (typed.size() != length)
    {
        // An incomplete entry leaves the pad open with its digits kept, so the player can go on
        // typing.
        return;
    }
    // Four-digit entries such as 7777 are refused: the digits are cleared and the pad stays open
    // under the same purpose with message 442. Seven-digit entries are not checked this way.
    if (length == 4 && allSame(typed))
    {
        typed.clear();
        message = 442;
        return;
    }
    const int was = purpose;
    // Closes the pad before the purpose is handled; the cases that need a further entry open it
    // again by setting a new purpose.
    purpose = 0;
    switch (was)
    {
    case 1:
        session.sendNumberEntry(0, static_cast<std::uint16_t>(typedNumber(typed)), "");
        break;
    case 2:
        // Ends the chain 4, 5, 2: the pin stored by purpose 5 goes out with the seven digits,
        // which are sent as text and so keep their leading zeros.
        session.sendNumberEntry(1, pin, typed);
        break;
    case 3:
        session.sendNumberEntry(2, 0, typed);
        break;
    case 4:
        // Keeps the first entry and asks for it again as purpose 5. The new shuffle moves the
        // digits, so the repeat has to be read off the buttons rather than clicked from memory.
        firstEntry = typed;
        shuffle();
        typed.clear();
        purpose = 5;
        break;
    case 5:
        if (typed == firstEntry)
        {
            // Four digits reach at most 9999, which fits in 16 bits. The digits are cleared
            // because the pad goes straight on to purpose 2 without passing through open().
            pin = static_cast<std::uint16_t>(typedNumber(typed));
            typed.clear();
            purpose = 2;
        }
        else
        {
            // The two entries differ: the pad stays closed, nothing is sent and pin keeps its
            // earlier value, so the player has to begin again from purpose 4.
            message = 445;
        }
        break;
    case 6:
        // Nothing is sent here; the digits are left in enteredNumber for other code to pick up.
        enteredNumber = typed;
        break;
    default:
        break;
    }
}

} // namespace zq
