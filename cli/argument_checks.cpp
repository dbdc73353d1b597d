#include "cli/argument_checks.h"

#include "card/printable_text.h"
#include "cli/text.h"
#include "issuance/job_rules.h"
#include "issuance/utf8_text.h"

#include "card/file_io.h"

#include "protocol/convert_error.h"
#include "protocol/hex_parse.h"
#include "protocol/str_to_int.h"
#include "reader/failure.h"
#include "reader/outcome.h"

#include <QFileInfo>

namespace cardrw::cli {

namespace {
[[noreturn]] void Refuse(const QString& option, const QString& what) {
    throw Failure{Outcome::BadArgument, option + ": " + what};
}

// The argument in quotes, spelled out and cut as every message quotes a value.
QString QuotedArgument(const std::string& text) {
    return Text(card::Quoted(text));
}

// A text the journal would keep, refused: in quotes where the text itself is at fault.
[[noreturn]] void RefuseText(const QString& option, const std::string& text, const issuance::TextProblem& problem) {
    const QString& words = problem.words;
    if (problem.kind == issuance::TextProblem::Kind::Unfit)
        Refuse(option, "'" + Text(issuance::Printable(text)) + "' " + words);
    Refuse(option, words);
}
} // namespace

int32_t NumberArgument(const QString& option, const std::string& text, int64_t min, int64_t max) {
    int32_t value = 0;
    try {
        value = StrToInt(Text(text).toStdU16String());
    } catch (const EConvertError& e) {
        Refuse(option, QString::fromStdU16String(e.Message()));
    }
    if (value < min || value > max) {
        const QString range = max == INT32_MAX ? "at least " + QString::number(min)
                                               : QString::number(min) + " to " + QString::number(max);
        Refuse(option, QuotedArgument(text) + " is out of range (" + range + ")");
    }
    return value;
}

std::u16string KeyArgument(const QString& option, const std::string& text) {
    if (!ParseHex(text, 6, HexGaps::None))
        Refuse(option, QuotedArgument(text) + " is not a key of 12 hexadecimal digits");
    return Text(text).toStdU16String();
}

std::u16string AccessArgument(const QString& option, const std::string& text) {
    if (!ParseHex(text, 4, HexGaps::None))
        Refuse(option, QuotedArgument(text) + " is not access bytes of 8 hexadecimal digits");
    return Text(text).toStdU16String();
}

std::vector<uint8_t> SectorDataArgument(const QString& option, const std::vector<std::string>& values, bool pad) {
    std::vector<uint8_t> data;
    for (const std::string& value : values) {
        const auto bytes = ParseHex(value, kAnyHexCount, HexGaps::Any);
        if (!bytes)
            Refuse(option,
                   QuotedArgument(value) + " is not bytes of 2 hexadecimal digits, with or without one blank between");
        data.insert(data.end(), bytes->begin(), bytes->end());
    }
    if (data.size() > kSectorDataBytes || (data.size() < kSectorDataBytes && !pad))
        Refuse(option, QString::number(data.size()) + " bytes given; a sector takes 48 (--pad fills up with 00)");
    data.resize(kSectorDataBytes, 0);
    return data;
}

uint8_t ByteArgument(const QString& option, const std::string& text) {
    // One digit is taken as well, as "0" and the digit.
    const auto byte = ParseHex(text.size() == 1 ? "0" + text : text, 1, HexGaps::None);
    if (!byte)
        Refuse(option, QuotedArgument(text) + " is not a byte of 2 hexadecimal digits (00 to FF)");
    return byte->front();
}

void RefuseUnfitOutput(const QString& option, const std::string& output, bool force) {
    const auto refuse = [&option](const QString& why) { throw Failure{Outcome::BadArgument, option + ": " + why}; };
    if (const auto why = card::WhyNotAPlainFile(output))
        refuse(Text(*why) + "; it is never replaced");
    const QFileInfo info(Text(output));
    if (!force && info.exists())
        refuse(info.filePath() + " already exists; it is left as it is (--force replaces it)");
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        refuse("the folder " + folder.filePath() + " does not exist");
    if (!folder.isWritable())
        refuse("the folder " + folder.filePath() + " cannot be written");
}

void RefuseBlankJob(const std::string& job) {
    const auto problem = issuance::JobNameProblem(job);
    if (problem && problem->kind == issuance::TextProblem::Kind::Blank)
        Refuse("--job", "an empty job name");
    if (problem)
        RefuseText("--job", job, *problem);
}

QString JobArgument(bool given, const std::string& job, const std::string& file) {
    const std::string name = given ? job : QFileInfo(Text(file)).fileName().toStdString();
    RefuseBlankJob(name);
    return Text(name);
}

void RefuseUnfitOperator(const std::string& name) {
    if (const auto problem = issuance::OperatorNameProblem(name))
        RefuseText("--operator", name, *problem);
}

void RefuseUnfitReason(const std::string& reason, bool reissue) {
    const auto problem = issuance::ReasonProblem(reason);
    if (problem && problem->kind == issuance::TextProblem::Kind::Blank)
        Refuse("--reason", QString("a ") + (reissue ? "re-issue" : "release") + " needs the reason it is made for");
    if (problem)
        RefuseText("--reason", reason, *problem);
}

void RefuseOverwritingInput(const QString& option, const std::string& output, const std::vector<std::string>& inputs) {
    const QString outputName = Text(output);
    const QFileInfo out(outputName);
    if (!out.exists())
        return;
    for (const std::string& input : inputs) {
        const QString inputName = Text(input);
        const QFileInfo in(inputName);
        if (in.exists() && in.canonicalFilePath() == out.canonicalFilePath())
            throw Failure{Outcome::BadArgument,
                          option + ": '" + outputName + "' is also read (" + inputName + "); choose another file"};
    }
}

} // namespace cardrw::cli
