#pragma once

#include <span>
#include <string_view>
#include <utility>

namespace z5::core {

using TextPair = std::pair<std::string_view, std::string_view>;

// The German of the captions, tooltips, list items and window titles the language file does
// not number. "#" stands for a number in the text ("Write measurement in channel #").
std::span<const TextPair> captionPairs();

} // namespace z5::core
