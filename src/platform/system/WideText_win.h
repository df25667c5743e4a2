#pragma once
// UTF-8 and the UTF-16 of the Windows calls.
#include <string>

std::wstring WideText(const std::string& utf8);
std::string Utf8Text(const std::wstring& wide);
// The system's words for an error code (FormatMessageW), without the
// trailing line break.
std::string SystemErrorText(unsigned long error);
