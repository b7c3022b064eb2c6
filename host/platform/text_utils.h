#pragma once

// Text and command-line helpers of the host's Windows services. UTF-16 text is what
// Windows takes (paths, command lines); UTF-8 bytes are what the channels and the
// remote-desktop tool carry.

#include <string>
#include <string_view>
#include <vector>

// Removes leading and trailing bytes that are white space in the C locale.
std::string TrimWhitespace(std::string_view text);
// Lower-cases as towlower does in the C locale: ASCII letters only.
std::u16string ToLowerWide(std::u16string_view text);
// Strict conversions: empty or invalid input gives empty text, never a partial result.
std::u16string Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view wide);

// Quotes one argument so that the Windows argument splitting gives it back unchanged.
std::u16string QuoteArgument(std::u16string_view argument);
// The program path and each argument, quoted and separated by single spaces.
std::u16string BuildCommandLine(std::u16string_view program, const std::vector<std::u16string>& arguments);
