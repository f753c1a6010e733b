// The key list's map from slot identifier to item: 17 bins, walked bin by bin in
// ascending slot modulo 17 and, within one bin, the most recently inserted entry first.
// Keys in slots 0 to 16 therefore come in ascending slot order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace z7::tool {

template <typename T> class SlotBins {
public:
    static constexpr std::uint32_t kBins = 17;

    // Puts `value` under `slot`. A slot already present keeps its place and gets the new
    // value; the value it held is returned.
    std::optional<T> put(std::uint32_t slot, T value)
    {
        auto& bin = bins_[slot % kBins];
        for (auto& entry : bin) {
            if (entry.first == slot)
                return std::exchange(entry.second, std::move(value));
        }
        bin.insert(bin.begin(), { slot, std::move(value) });
        ++size_;
        return std::nullopt;
    }

    std::size_t size() const { return size_; }

    // Calls `visit(slot, value)` for every entry in walk order.
    template <typename Visit> void forEach(Visit visit) const
    {
        for (const auto& bin : bins_) {
            for (const auto& [slot, value] : bin)
                visit(slot, value);
        }
    }

    // Empties the map; the values come back in walk order.
    std::vector<T> takeAll()
    {
        std::vector<T> values;
        values.reserve(size_);
        for (auto& bin : bins_) {
            for (auto& entry : bin)
                values.push_back(std::move(entry.second));
            bin.clear();
        }
        size_ = 0;
        return values;
    }

private:
    std::array<std::vector<std::pair<std::uint32_t, T>>, kBins> bins_;
    std::size_t size_ = 0;
};

} // namespace z7::tool
