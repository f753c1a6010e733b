// The language of the PIN pad's texts: one LCID for the loaded module, set by
// Pinpad_Param and kept until the next call.
#pragma once

#include <cstdint>
#include <optional>

namespace z7::pinpad {

inline constexpr std::uint32_t kEnglish = 1033;
inline constexpr std::uint32_t kSimplifiedChinese = 2052;
inline constexpr std::uint32_t kTraditionalChinese = 1028;

// Pinpad_Param options.
inline constexpr std::uint32_t kOptionKeyLanguage
    = 0; // a key's language index (or an LCID above 255)
inline constexpr std::uint32_t kOptionLcid = 1; // an LCID

// LCID of a key language index: 0..10 through the key's table, any other index up to
// 255 is traditional Chinese, a larger value is already an LCID.
std::uint32_t lcidOfKeyLanguage(std::uint32_t value);

// The LCID a Pinpad_Param call asks for; nullopt for an unknown option.
std::optional<std::uint32_t> languageOfParam(std::uint32_t value, std::uint32_t option);

void setLanguage(std::uint32_t lcid);
// 1033 until the first Pinpad_Param call.
std::uint32_t currentLanguage();

} // namespace z7::pinpad
