// The tool's two streams: standard output carries only the result, so that it pipes cleanly;
// standard error carries every diagnostic, each line prefixed with "orvane-cli: ".
//
// Text from a map or a catalogue may hold any byte. In text output and diagnostics a control
// byte would break a column or a line, or drive the terminal, so it is shown as \xNN and a
// backslash as \\; other bytes from 0x80 up pass unchanged (8-bit code-page text, UTF-8).
//
// On Windows one message holds two encodings: names from maps and catalogues are in the ANSI code
// page, paths and the tool's own words in UTF-8. A file or a pipe gets the bytes as they are, the
// same as on Linux; a console is written in UTF-16, so each part must be converted from its own
// encoding. While a console is among the streams, Printable and Quoted therefore mark what they
// return as code-page text, and the writer converts each marked part for a console and drops the
// marks for a file or a pipe.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "cli/exit_code.h"
#include "platform/platform.h"

namespace orvane::cli {

// Whether Printable and Quoted mark their results as code-page text. Off until chosen.
enum class TextMarks { Off, On };
void SetTextMarks(TextMarks marks);

// Sets the marks On where texts from files must be converted for a console (Windows) and standard
// output or standard error is a console; Off otherwise. Called once, before anything is shown.
void ChooseTextMarks();

// `text`, made of the functions below and the tool's own words, in the form for a stream of
// `kind`. For Other the marks are dropped, so the bytes are those of an unmarked text. For
// Terminal each marked part is also converted to UTF-8 by platform::ShownFromText.
std::string StreamForm(std::string_view text, platform::StreamKind kind);

// `bytes` with control bytes shown as \xNN and "\" as "\\". A C1 control character (U+0080 to
// U+009F) in UTF-8, the two bytes 0xC2 0x80 to 0xC2 0x9F, is a control too: each byte as \xNN.
std::string Printable(std::string_view bytes);

// Printable for text that is UTF-8 on every system (a patch file's names), not code-page text.
std::string PrintableUtf8(std::string_view text);

// A path for a message or a result: Printable, except that the system's directory separator is
// shown as itself, so that a Windows path reads (and can be copied) as the user typed it. No
// file name there holds a control byte or a "\", so nothing is ambiguous.
std::string PrintablePath(std::string_view path);

// Printable(bytes) in double quotes, with each double quote inside also escaped as \". It names a
// thing inside a message, so every unescaped quote in a message is the message's own.
std::string Quoted(std::string_view bytes);

// Quoted for a command-line argument, which is UTF-8 on every system, not code-page text.
std::string QuotedArgument(std::string_view argument);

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
