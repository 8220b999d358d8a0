// A file name as a person can read it on one line, as `ls -b` shows it: its valid UTF-8 as it is,
// and each control byte, each byte of invalid UTF-8 and the backslash as an escape. A window
// title takes UTF-8 only, and a raw newline or escape sequence would break a message line or
// drive the terminal.
#pragma once
#include <string>
#include <string_view>

// "\n", "\t", "\r" and "\\" by name, any other such byte in octal ("\377"); valid UTF-8 stays,
// but for the C1 control characters (U+0080..U+009F), which are escaped byte by byte.
std::string shown_name(std::string_view name);
