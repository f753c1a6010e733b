// Scripted mode: each prompt takes the next answer of the queue.
#include "scripted_answers.h"

#include "key_actions.h"
#include "secure_buffer.h"
#include "vkey_store.h"

namespace z7::pinpad {
namespace {

// The next queued answer, after the key actions queued before it; empty when none is
// left. An answer may hold a PIN: the caller wipes it.
class Answer {
public:
    Answer()
    {
        vkey::performQueuedKeyActions();
        text_ = vkey::popAnswer().value_or(std::string());
    }
    ~Answer() { secureWipe(text_.data(), text_.size()); }
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    std::string_view text() const { return text_; }

private:
    std::string text_;
};

} // namespace

PromptEnd scriptedPins(const PinRequest& request, EnteredPins& pins)
{
    const Answer answer;
    const PromptEnd end = pinsOfAnswer(answer.text(), request.use, pins);
    if (end != PromptEnd::Entered) {
        pins.first.wipe();
        pins.second.wipe();
    }
    return end;
}

std::optional<std::string> scriptedLabel()
{
    const Answer answer;
    return labelOfAnswer(answer.text());
}

bool scriptedConfirmation()
{
    const Answer answer;
    return confirmedByAnswer(answer.text());
}

std::optional<std::uint32_t> scriptedMode()
{
    const Answer answer;
    return modeOfAnswer(answer.text());
}

} // namespace z7::pinpad
