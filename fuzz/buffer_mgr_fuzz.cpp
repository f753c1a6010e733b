// The secure PIN field keeps its characters in scrubbing buffers: for any sequence of
// typing, erasing, copying and growing, the held characters are what the edits say,
// every buffer handed back to the heap carries the scrub fill over its whole capacity
// (no character it held), and nothing is left allocated at the end.
#include "buffer_mgr.h"
#include "byte_list.h"
#include "fuzz_check.h"
#include "held_chars.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Real memory; a freed block is checked for the scrub fill, then kept until the end so
// that no later block reuses its address.
class CheckingHeap final : public LGN::ILgnMemMgr {
public:
    ~CheckingHeap()
    {
        // Blocks are freed to the C heap only here, after every check, so no address is reused
        // during a run.
        for (void* block : freed_)
            std::free(block);
    }
    void* Allocate(std::size_t bytes) override
    {
        // While failNext's count lasts, each allocation is refused and counted, so a case can tell
        // whether a refusal explains a failed edit.
        if (failures_ > 0) {
            --failures_;
            ++refused_;
            return nullptr;
        }
        void* block = std::malloc(bytes);
        if (block)
            live_[block] = bytes;
        return block;
    }
    void Free(void* block) override
    {
        const auto it = live_.find(block);
        Z7_FUZZ_CHECK(it != live_.end());
        // The block is read as the manager's string header followed by its characters. The
        // capacity the header records must fit within the bytes handed out.
        const auto* data = static_cast<const LGN::CLgnStringData*>(block);
        const auto* chars = static_cast<const std::uint8_t*>(data->data());
        const std::size_t bytes = static_cast<std::size_t>(data->nAllocLength) * static_cast<std::size_t>(data->nCharSize);
        Z7_FUZZ_CHECK(sizeof *data + bytes <= it->second);
        // The fill is checked as a chain: each byte must equal the one before plus a step of 17 to
        // 32 taken from the next byte's address. A next byte at an address divisible by 16 gives a
        // step of 17, and any leftover character breaks the chain.
        for (std::size_t i = 0; i + 1 < bytes; ++i) {
            const auto step = (reinterpret_cast<std::uintptr_t>(chars + i) + 1) % 16 + 17;
            Z7_FUZZ_CHECK(chars[i + 1] == static_cast<std::uint8_t>(chars[i] + step));
        }
        live_.erase(it);
        freed_.push_back(block);
    }
    void* Reallocate(void*, std::size_t) override { return nullptr; } // the scrubbing manager never asks
    std::size_t GetSize(void* block) override { return live_.count(block) ? live_[block] : 0; }

    void failNext(int count) { failures_ = count; }
    std::size_t live() const { return live_.size(); }
    int refused() const { return refused_; }

private:
    std::map<void*, std::size_t> live_;
    std::vector<void*> freed_;
    int failures_ = 0;
    int refused_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    CheckingHeap heap;
    {
        // The manager, the field and all strings live in this inner scope, so their destructors
        // have run before the final leak check.
        LGN::CLgnBufferMgrSE mgr(&heap);
        z7::web::HeldChars held(mgr);
        std::string model; // what the field should hold
        std::vector<LGN::CLgnString> strings;
        std::vector<LGN::CLgnStringData*> raw;
        const std::size_t limit = input.ConsumeIntegralInRange<std::size_t>(0, 24);

        while (input.remaining_bytes() > 0) {
            switch (input.ConsumeIntegralInRange(0, 9)) {
            case 0: { // type over a selection
                const std::size_t start = input.ConsumeIntegralInRange<std::size_t>(0, 30);
                const std::size_t end = input.ConsumeIntegralInRange<std::size_t>(0, 30);
                const char c = input.ConsumeIntegral<char>();
                // The model clamps the selection: start is at most the length, and end is at least
                // start and at most the length. With "abc", start 5 and end 1 give s = 3 and e =
                // 3, an empty selection at the end.
                const std::size_t s = std::min(start, model.size());
                const std::size_t e = std::min(std::max(s, end), model.size());
                const int refused = heap.refused();
                if (held.type(start, end, c, limit))
                    model.replace(s, e - s, 1, c);
                else
                    Z7_FUZZ_CHECK((s == e && model.size() >= limit) || heap.refused() > refused);
                break;
            }
            case 1: { // erase a selection
                const std::size_t start = input.ConsumeIntegralInRange<std::size_t>(0, 30);
                const std::size_t end = input.ConsumeIntegralInRange<std::size_t>(0, 30);
                held.erase(start, end);
                const std::size_t s = std::min(start, model.size());
                model.erase(s, std::min(std::max(s, end), model.size()) - s);
                break;
            }
            case 2: { // backspace or delete at a caret
                const std::size_t caret = input.ConsumeIntegralInRange<std::size_t>(0, 30);
                const int offset = input.ConsumeBool() ? -1 : 0;
                // deletion gives the index to remove, or nothing when there is none; the index is
                // then erased from both the field and the model.
                if (const auto at = held.deletion(caret, offset)) {
                    Z7_FUZZ_CHECK(*at < model.size());
                    held.erase(*at, *at + 1);
                    model.erase(*at, 1);
                }
                break;
            }
            case 3:
                held.clear();
                model.clear();
                break;
            case 4: { // the PIN handed over as a byte list, then wiped
                z7::web::CBYTEList list;
                const std::size_t n = held.copyTo(list);
                // copyTo may hand over fewer characters than are held, but they must be a prefix
                // of the model.
                Z7_FUZZ_CHECK(n == list.GetCount() && n <= model.size());
                std::string bytes;
                for (auto at = list.GetHeadPosition(); at;)
                    bytes += static_cast<char>(list.GetNext(at));
                Z7_FUZZ_CHECK(bytes == model.substr(0, n));
                break;
            }
            case 5: { // a string of the input's bytes, shared or moved
                const std::string text = input.ConsumeRandomLengthString(40);
                LGN::CLgnString s(text.data(), static_cast<int>(text.size()), mgr);
                // A non-empty text that got no buffer, because the heap refused, is skipped. An
                // empty text passes even with no data.
                if (!s.GetData() && !text.empty())
                    break;
                Z7_FUZZ_CHECK(std::string(s.GetString(), static_cast<std::size_t>(s.GetLength())) == text);
                if (input.ConsumeBool() && !strings.empty())
                    strings[input.ConsumeIntegralInRange<std::size_t>(0, strings.size() - 1)] = s;
                // Copying shares the buffer and moving hands it over, so the holders in strings
                // keep buffers alive across later steps.
                strings.push_back(input.ConsumeBool() ? s : std::move(s));
                break;
            }
            case 6: // a holder goes
                if (!strings.empty())
                    strings.erase(strings.begin() + input.ConsumeIntegralInRange<std::size_t>(0, strings.size() - 1));
                break;
            case 7: { // a buffer grows or shrinks (moved, the old one scrubbed)
                if (raw.empty() || input.ConsumeBool()) {
                    if (auto* buffer = mgr.Allocate(input.ConsumeIntegralInRange(0, 64), input.ConsumeIntegralInRange(1, 2))) {
                        // Filling the whole capacity with 'P' makes any byte left unscrubbed when
                        // the buffer is freed break the chain check.
                        buffer->nDataLength = buffer->nAllocLength;
                        std::memset(buffer->data(), 'P', static_cast<std::size_t>(buffer->nAllocLength) * buffer->nCharSize);
                        raw.push_back(buffer);
                    }
                    break;
                }
                auto& buffer = raw[input.ConsumeIntegralInRange<std::size_t>(0, raw.size() - 1)];
                const int length = buffer->nDataLength;
                // Sizes from -2 include negative and zero requests. A non-null result must keep
                // the length clipped to its new capacity; a null one leaves the old buffer in raw.
                if (auto* moved = mgr.Reallocate(buffer, input.ConsumeIntegralInRange(-2, 80), buffer->nCharSize)) {
                    Z7_FUZZ_CHECK(moved->nDataLength == std::min(length, moved->nAllocLength));
                    buffer = moved;
                }
                break;
            }
            case 8:
                heap.failNext(input.ConsumeIntegralInRange(0, 2));
                break;
            case 9: {
                std::uint8_t bytes[32];
                // The capacity passed runs from 0 to 32 bytes of the fixed array, and the count
                // copied must give a prefix of the model.
                const std::size_t n = held.copyTo(bytes, input.ConsumeIntegralInRange<std::size_t>(0, sizeof bytes));
                Z7_FUZZ_CHECK(std::string(reinterpret_cast<char*>(bytes), n) == model.substr(0, n));
                break;
            }
            }
            // Held length must match the model after every step, failed edits included.
            Z7_FUZZ_CHECK(held.size() == model.size());
        }
        // Raw buffers are released while the manager still exists, so their blocks also pass
        // through Free's checks.
        for (auto* buffer : raw)
            buffer->Release();
    }
    // Once every holder and the manager are gone, each allocated block must have come back through
    // Free.
    Z7_FUZZ_CHECK(heap.live() == 0);
    return 0;
}
