#pragma once

// Checks of what the operator typed. Each refusal is a bad argument whose message names the option.

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace cardrw::cli {

// A number as the window reads its boxes ("$" for hexadecimal), within min..max.
int32_t NumberArgument(const QString& option, const std::string& text, int64_t min, int64_t max);
// Exactly 12 hexadecimal digits.
std::u16string KeyArgument(const QString& option, const std::string& text);
// Exactly 8 hexadecimal digits.
std::u16string AccessArgument(const QString& option, const std::string& text);
// 48 bytes as hexadecimal, with or without one blank between bytes, over one or more values;
// fewer only with `pad`, which fills 00.
std::vector<uint8_t> SectorDataArgument(const QString& option, const std::vector<std::string>& values, bool pad);
// One byte as 1 or 2 hexadecimal digits.
uint8_t ByteArgument(const QString& option, const std::string& text);
// Refuses, even with --force, an output file that is one of the inputs (through links as well):
// writing it would destroy what is being read.
void RefuseOverwritingInput(const QString& option, const std::string& output, const std::vector<std::string>& inputs);
// Refuses, before the port or the journal opens, an output that is not a regular file (never
// replaced), a file that exists (without --force), and a folder that does not exist or cannot be written.
void RefuseUnfitOutput(const QString& option, const std::string& output, bool force);
// Refuse what the journal would keep and its listings show, by issuance/job_rules: a job name
// that is blank or not one line of printable text; an operator's name (none is fine) or a
// release's or re-issue's reason (`reissue`) that is not fit.
void RefuseBlankJob(const std::string& job);
// The job issue and journal status work on: --job when given, else the file's name without its
// folder (the same file is the same job wherever it is run from); checked as typed, then text.
QString JobArgument(bool given, const std::string& job, const std::string& file);
void RefuseUnfitOperator(const std::string& name);
void RefuseUnfitReason(const std::string& reason, bool reissue);

} // namespace cardrw::cli
