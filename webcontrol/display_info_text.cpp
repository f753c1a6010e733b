/*
 * Fills a count into a language text with its own small parser, so a language text is never used
 * as a printf format.
 */
#include "display_info_text.h"

namespace z7::web {

// For example "%d tries, 100%%" with 3 gives "3 tries, 100%". A second "%d" and a lone trailing
// "%" are copied as they are. Truncation happens after the fill.
std::wstring fillCount(const std::wstring& format, std::int32_t count, std::size_t maxChars)
{
    std::wstring text;
    bool filled = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == L'%' && i + 1 < format.size()) {
            if (format[i + 1] == L'%') {
                text += L'%';
                ++i;
                continue;
            }
            if (format[i + 1] == L'd' && !filled) {
                text += std::to_wstring(count);
                filled = true;
                ++i;
                continue;
            }
        }
        text += format[i];
    }
    if (text.size() > maxChars)
        text.resize(maxChars);
    return text;
}

} // namespace z7::web
