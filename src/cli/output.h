// The tool's two streams: standard output carries only the result, so that it pipes cleanly;
// standard error carries every diagnostic, each line prefixed with "orvane-cli: ".
//
// Text from a map or a catalogue may hold any byte. In text output and diagnostics a control
// byte would break a column or a line, or drive the terminal, so it is shown as \xNN and a
// backslash as \\; other bytes from 0x80 up pass unchanged (8-bit code-page text, UTF-8).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "cli/exit_code.h"

namespace orvane::cli {

// `bytes` with control bytes shown as \xNN and "\" as "\\". A C1 control character (U+0080 to
// U+009F) in UTF-8, the two bytes 0xC2 0x80 to 0xC2 0x9F, is a control too: each byte as \xNN.
std::string Printable(std::string_view bytes);

// A path for a message or a result: Printable, except that the system's directory separator is
// shown as itself, so that a Windows path reads (and can be copied) as the user typed it. No
// file name there holds a control byte or a "\", so nothing is ambiguous.
std::string PrintablePath(std::string_view path);

// Printable(bytes) with each double quote also escaped, as \", and in double quotes: for naming a
// thing inside a message, whose quotes are then always the message's own.
std::string Quoted(std::string_view bytes);

// Writes "orvane-cli: ", `message` and a line feed to standard error as one write.
void Diagnose(std::string_view message);

// Writes each of `messages` as Diagnose does, all of them in one write, so that no other
// diagnostic comes between them.
void DiagnoseLines(std::initializer_list<std::string_view> messages);

// Writes `text`, lines already in the form of diagnostics, to standard error as one write.
void WriteDiagnosticText(std::string_view text);

// Adds `text` to the result on standard output, which is written in large pieces as it grows.
void WriteResult(std::string_view text);

// Writes what remains of the result. A result that did not reach standard output whole (a full
// disk, a closed pipe that is ignored) is a failure: Failed with a diagnostic, else `code`
// unchanged.
ExitCode FinishResult(ExitCode code);

}  // namespace orvane::cli
