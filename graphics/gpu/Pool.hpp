// Fixed-size pools of resource slots addressed by handle ids that carry a slot index and a generation.
#pragma once

#include "graphics/gpu/Gpu.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace zq::gpu
{

/// Bits of a handle id: the low 16 are the slot index (0 is never used), the high 16 the slot's generation.
constexpr std::uint32_t kSlotIndexBits = 16;
constexpr std::uint32_t kSlotIndexMask = (1u << kSlotIndexBits) - 1;
constexpr int kMaxPoolSize = static_cast<int>(kSlotIndexMask) - 1;

/// What every resource slot carries.
struct SlotHeader
{
    std::uint32_t id = 0;
    ResourceState state = ResourceState::Initial;
    std::string label;
};

inline std::uint32_t slotIndex(std::uint32_t id)
{
    return id & kSlotIndexMask;
}

/// Slot type T has a member `SlotHeader header`. Slot 0 exists but is never handed out.
template <class T> class Pool
{
public:
    void init(int size)
    {
        mSlots.assign(static_cast<std::size_t>(size) + 1, T{});
        mGenerations.assign(mSlots.size(), 0);
        mFree.clear();
        for (int i = size; i >= 1; --i)
        {
            mFree.push_back(static_cast<std::uint32_t>(i));
        }
    }

    /// A fresh slot in state Alloc, or null when the pool is exhausted.
    T* alloc()
    {
        if (mFree.empty())
        {
            return nullptr;
        }
        const std::uint32_t index = mFree.back();
        mFree.pop_back();
        std::uint32_t generation = (mGenerations[index] + 1) & 0xFFFFu;
        if (generation == 0)
        {
            generation = 1;
        }
        mGenerations[index] = generation;
        T& slot = mSlots[index];
        slot = T{};
        slot.header.id = (generation << kSlotIndexBits) | index;
        slot.header.state = ResourceState::Alloc;
        return &slot;
    }

    /// The live slot of this exact id (same generation), else null.
    T* lookup(std::uint32_t id)
    {
        const std::uint32_t index = slotIndex(id);
        if (id == 0 || index == 0 || index >= mSlots.size())
        {
            return nullptr;
        }
        T& slot = mSlots[index];
        return slot.header.id == id ? &slot : nullptr;
    }

    void release(T& slot)
    {
        const std::uint32_t index = slotIndex(slot.header.id);
        slot = T{};
        mFree.push_back(index);
    }

    template <class F> void forEachLive(F&& f)
    {
        for (std::size_t i = 1; i < mSlots.size(); ++i)
        {
            if (mSlots[i].header.id != 0)
            {
                f(mSlots[i]);
            }
        }
    }

    void clear()
    {
        mSlots.clear();
        mGenerations.clear();
        mFree.clear();
    }

private:
    std::vector<T> mSlots;
    std::vector<std::uint32_t> mGenerations;
    std::vector<std::uint32_t> mFree;
};

} // namespace zq::gpu
