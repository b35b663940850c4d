// Random texts as a trade money entry and random money and offers: the amount is the leading digits saturated
// at 4,294,967,295, and the check refuses exactly what a 64-bit sum refuses.
#include "windows/TradeFlow.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::uint32_t money = in.ConsumeIntegral<std::uint32_t>();
    const std::uint32_t offered = in.ConsumeIntegral<std::uint32_t>();
    const std::string text = in.ConsumeRemainingBytesAsString();

    std::uint64_t expected = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
        {
            break;
        }
        expected = expected * 10 + static_cast<std::uint64_t>(c - '0');
        if (expected > 0xffffffffu)
        {
            expected = 0xffffffffu;
        }
    }
    const std::uint32_t amount = zq::parseTradeAmount(text);
    if (amount != expected)
    {
        std::abort();
    }
    const int check = zq::checkTradeMoney(amount, money, offered);
    const int wanted = amount > 2'000'000'000u                                                            ? 1
                       : static_cast<std::uint64_t>(amount) > static_cast<std::uint64_t>(money) + offered ? 2
                                                                                                          : 0;
    if (check != wanted)
    {
        std::abort();
    }
    return 0;
}
