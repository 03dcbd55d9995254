#pragma once

#include <string>
#include <vector>

// The text form of GSettings values that gsettings prints and reads, for
// the strings and lists of strings of GNOME's shortcut settings.

// The strings of a value printed as 'text', "text", ['a', 'b'] or @as [];
// false for a value of any other type or a text that does not parse.
bool ParseGVariantStrings(const std::string& text, std::vector<std::string>* strings);

// A string, or a list of strings, written so that gsettings reads back
// exactly these bytes.
std::string GVariantString(const std::string& text);
std::string GVariantStringList(const std::vector<std::string>& strings);
