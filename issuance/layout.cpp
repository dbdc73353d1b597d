#include "issuance/layout.h"

#include "card/file_io.h"
#include "card/json_members.h"
#include "card/translated.h"
#include "issuance/utf8_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace cardrw::issuance {

using card::TranslatedText;

namespace {
constexpr int kVersion = 1;
// The three data blocks of 16 bytes that a field may use. The sector trailer, block 3, is not
// counted.
constexpr int kSectorBytes = 48;

// The keys are the words a layout file uses. Choice matches them exactly, case included, and lists
// them in its message, so a new entry is accepted and named at once.
const std::map<std::string, FieldType> kTypes = {
    {"text", FieldType::Text},         {"uint", FieldType::Unsigned}, {"int", FieldType::Signed},
    {"date", FieldType::Date},         {"value", FieldType::Value},   {"hex", FieldType::Hex},
    {"constant", FieldType::Constant},
};
const std::map<std::string, Charset> kCharsets = {
    {"utf8", Charset::Utf8}, {"gb18030", Charset::Gb18030}, {"ascii", Charset::Ascii}};
const std::map<std::string, ByteOrder> kOrders = {
    {"be", ByteOrder::Big}, {"le", ByteOrder::Little}, {"bcd", ByteOrder::Bcd}};
// A member outside these two sets is reported, so a misspelt name is not silently ignored. A new
// member must be added here as well as read. "description" is accepted but not stored.
const std::set<std::string> kTopMembers = {"cardrw_layout", "description", "record", "fill", "fields"};
const std::set<std::string> kFieldMembers = {"name",    "column", "sector", "block",   "offset", "length",     "type",
                                             "charset", "pad",    "order",  "address", "value",  "description"};

// The names a member takes, for a message: "be, bcd, le".
std::string Names(const auto& names) {
    std::string text;
    for (const auto& entry : names) {
        // Map entries have a `first`, the word to list; set entries are the word itself. The
        // choice is made at compile time, so one function serves both.
        if constexpr (requires { entry.first; })
            text += (text.empty() ? "" : ", ") + entry.first;
        else
            text += (text.empty() ? "" : ", ") + entry;
    }
    return text;
}

// Names are printed and matched against the list's header: one line of text.
std::optional<char32_t> ControlCharacter(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = DecodeUtf8(text, i);
        if (c && IsControlOrLineBreak(c->code))
            return c->code;
        // A byte that does not decode is stepped over alone, so the loop always moves on and still
        // finds a control character after it.
        i += c ? c->size : 1;
    }
    return std::nullopt;
}

// Reads one field's object, adding a problem for each member that is wrong.
class FieldReader {
public:
    // The reader keeps references to the object and the problem list, so both must outlive it.
    // Each problem it adds carries the one line given for the field.
    FieldReader(const QJsonObject& object, int line, std::vector<FileProblem>& problems)
        : object_(object), line_(line), problems_(problems) {}

    void Problem(const QString& message) { problems_.push_back({line_, message}); }

    std::optional<int> Integer(const char* member, int low, int high, std::optional<int> otherwise) {
        const QJsonValue value = object_.value(member);
        if (value.isUndefined()) {
            if (!otherwise)
                Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "\"%1\" is missing"), member));
            return otherwise;
        }
        const double number = value.toDouble(-1e300);
        if (!value.isDouble() || std::floor(number) != number || number < low || number > high) {
            Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "\"%1\" must be a whole number from %2 to %3"), member,
                                   low, high));
            return std::nullopt;
        }
        return static_cast<int>(number);
    }

    // One of `choices`, or `otherwise` when the member is left out.
    template <typename T>
    std::optional<T> Choice(const char* member, const std::map<std::string, T>& choices, std::optional<T> otherwise) {
        const QJsonValue value = object_.value(member);
        if (value.isUndefined()) {
            if (!otherwise)
                Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "\"%1\" is missing"), member));
            return otherwise;
        }
        const auto it = choices.find(value.toString().toStdString());
        if (!value.isString() || it == choices.end()) {
            Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "\"%1\" must be one of %2"), member, Names(choices)));
            return std::nullopt;
        }
        return it->second;
    }

    std::optional<std::string> Text(const char* member) {
        const QJsonValue value = object_.value(member);
        if (value.isUndefined())
            return std::nullopt;
        if (!value.isString() || value.toString().trimmed().isEmpty()) {
            Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "\"%1\" must be a text that is not empty"), member));
            return std::nullopt;
        }
        const std::string text = value.toString().toStdString();
        if (const auto control = ControlCharacter(text)) {
            Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "\"%1\" holds the control character %2"), member,
                                   CodePointText(*control)));
            return std::nullopt;
        }
        return text;
    }

    bool Has(const char* member) const { return object_.contains(member); }

private:
    const QJsonObject& object_;
    int line_;
    std::vector<FileProblem>& problems_;
};

std::optional<uint8_t> PadByte(const std::string& text) {
    if (text == "00")
        return 0x00;
    if (text == "blank")
        return 0x20;
    return std::nullopt;
}

// The field's type, column and name: a constant takes a name and no column, any other type a column.
std::optional<FieldType> ReadKind(FieldReader& read, LayoutField& field) {
    const auto type = read.Choice<FieldType>("type", kTypes, std::nullopt);
    field.type = type.value_or(FieldType::Text);
    const auto column = read.Text("column");
    const auto name = read.Text("name");
    field.column = column.value_or("");
    field.name = name.value_or(field.column);
    if (type == FieldType::Constant && column)
        read.Problem(
            TranslatedText(QT_TRANSLATE_NOOP("cardrw", "a constant takes no \"column\": its \"value\" is written")));
    else if (type && type != FieldType::Constant && !column && !read.Has("column"))
        read.Problem(
            TranslatedText(QT_TRANSLATE_NOOP("cardrw", "\"column\" is missing: which column of the list fills it")));
    if (type == FieldType::Constant && !name && !read.Has("name"))
        read.Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "a constant needs a \"name\"")));
    return type;
}

// Where the field lies: its sector, block, offset and length, in the sector's three data blocks
// and as long as its type takes.
void ReadPlace(FieldReader& read, const QJsonObject& object, LayoutField& field) {
    field.sector = read.Integer("sector", 1, 15, std::nullopt).value_or(1);
    if (object.value("block").toDouble() == 3)
        read.Problem(TranslatedText(QT_TRANSLATE_NOOP(
            "cardrw", "\"block\" 3 is the sector trailer (keys and access bytes): a field takes block 0, 1 or 2")));
    else
        field.block = read.Integer("block", 0, 2, std::nullopt).value_or(0);

    const bool wholeBlock = field.type == FieldType::Value;
    const std::optional<int> fixedLength = wholeBlock                      ? std::optional<int>(16)
                                           : field.type == FieldType::Date ? std::optional<int>(4)
                                                                           : std::nullopt;
    field.offset = read.Integer("offset", 0, 15, 0).value_or(0);
    field.length = read.Integer("length", 1, kSectorBytes, fixedLength).value_or(1);
    if (wholeBlock && (field.offset != 0 || field.length != 16))
        read.Problem(
            TranslatedText(QT_TRANSLATE_NOOP("cardrw", "a value block takes a whole block: offset 0, length 16")));
    if (field.type == FieldType::Date && field.length != 4)
        read.Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "a date takes 4 bytes (BCD YYYYMMDD)")));
    if ((field.type == FieldType::Unsigned || field.type == FieldType::Signed) && field.length > 8)
        read.Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "a number takes 1 to 8 bytes")));
    if (field.Start() + field.length > kSectorBytes)
        read.Problem(TranslatedText(
            QT_TRANSLATE_NOOP("cardrw", "block %1, offset %2, length %3 runs past block 2 into the sector trailer"),
            field.block, field.offset, field.length));
}

// How the field is encoded: charset and pad of a text, byte order of a number, address of a value
// block, bytes of a constant; each member refused on a type it does not apply to.
void ReadEncoding(FieldReader& read, const QJsonObject& object, std::optional<FieldType> type, LayoutField& field) {
    const auto allowed = [&](const char* member, bool allowedHere) {
        if (read.Has(member) && !allowedHere)
            read.Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "\"%1\" does not apply to a field of type %2"),
                                        member, object.value("type").toString()));
        return allowedHere;
    };
    if (allowed("charset", field.type == FieldType::Text))
        field.charset = read.Choice<Charset>("charset", kCharsets, Charset::Utf8).value_or(Charset::Utf8);
    if (allowed("pad", field.type == FieldType::Text) && read.Has("pad")) {
        const auto pad = PadByte(object.value("pad").toString().toStdString());
        if (!pad)
            read.Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "\"pad\" must be \"00\" or \"blank\"")));
        field.pad = pad.value_or(0);
    }
    if (allowed("order", field.type == FieldType::Unsigned || field.type == FieldType::Signed))
        field.order = read.Choice<ByteOrder>("order", kOrders, ByteOrder::Big).value_or(ByteOrder::Big);
    if (field.type == FieldType::Signed && field.order == ByteOrder::Bcd)
        read.Problem(
            TranslatedText(QT_TRANSLATE_NOOP("cardrw", "BCD holds no sign: a signed number takes \"be\" or \"le\"")));
    if (allowed("address", field.type == FieldType::Value))
        field.address =
            static_cast<uint8_t>(read.Integer("address", 0, 255, field.sector * 4 + field.block).value_or(0));
    if (allowed("value", field.type == FieldType::Constant) && type == FieldType::Constant && read.Has("length")) {
        const QJsonValue constant = object.value("value");
        const auto bytes = ParseHexBytes(constant.toString().toStdString(), static_cast<size_t>(field.length));
        if (!constant.isString() || !bytes)
            read.Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "\"value\" must be %1 in hexadecimal"),
                                        ByteCount(field.length)));
        field.constant = bytes.value_or(std::vector<uint8_t>{});
    }
}

std::optional<LayoutField> ReadField(const QJsonValue& value, int line, std::vector<FileProblem>& problems) {
    const size_t before = problems.size();
    if (!value.isObject()) {
        problems.push_back({line, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "a field must be a JSON object"))});
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    FieldReader read(object, line, problems);
    LayoutField field;
    field.line = line;
    const std::optional<FieldType> type = ReadKind(read, field);
    ReadPlace(read, object, field);
    ReadEncoding(read, object, type, field);
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!kFieldMembers.contains(it.key().toStdString()))
            read.Problem(TranslatedText(QT_TRANSLATE_NOOP("cardrw", "unknown member %1 (a field takes %2)"),
                                        Quoted(it.key().toStdString()), Names(kFieldMembers)));
    if (problems.size() != before)
        return std::nullopt;
    return field;
}

} // namespace

QString ByteCount(int count) {
    return count == 1 ? TranslatedText(QT_TRANSLATE_NOOP("cardrw", "1 byte"))
                      : TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 bytes"), count);
}

QString BytesText(int start, int length) {
    const int end = start + length - 1;
    if (start / 16 != end / 16) {
        return TranslatedText(QT_TRANSLATE_NOOP("cardrw", "block %1 byte %2 to block %3 byte %4"), start / 16,
                              start % 16, end / 16, end % 16);
    }
    if (length == 1)
        return TranslatedText(QT_TRANSLATE_NOOP("cardrw", "block %1, byte %2"), start / 16, start % 16);
    return TranslatedText(QT_TRANSLATE_NOOP("cardrw", "block %1, bytes %2-%3"), start / 16, start % 16, end % 16);
}

namespace {

void CheckOverlaps(const std::vector<LayoutField>& fields, std::vector<FileProblem>& problems) {
    for (size_t i = 0; i < fields.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            const LayoutField& a = fields[j];
            const LayoutField& b = fields[i];
            if (a.name == b.name)
                problems.push_back({b.line, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "field %1: the name is taken by "
                                                                                       "the field on line %2"),
                                                           Quoted(b.name), a.line)});
            if (a.sector == b.sector && a.Start() < b.Start() + b.length && b.Start() < a.Start() + a.length)
                problems.push_back(
                    {b.line,
                     TranslatedText(QT_TRANSLATE_NOOP("cardrw", "field %1 (sector %2, %3) overlaps field %4 (line "
                                                                "%5, %6)"),
                                    Quoted(b.name), b.sector, BytesText(b.Start(), b.length), Quoted(a.name), a.line,
                                    BytesText(a.Start(), a.length))});
        }
    }
}

// A value as it stands in the file: 2, "2", [2].
QString JsonText(const QJsonValue& value) {
    // QJsonDocument holds an array or an object, not a bare value, so the value is wrapped in an
    // array and the two brackets are cut off again.
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

} // namespace

std::vector<int> Layout::Sectors() const {
    // The set drops repeats and sorts: fields in sectors 3, 1 and 3 give 1, 3.
    std::set<int> sectors;
    for (const LayoutField& field : fields)
        sectors.insert(field.sector);
    return {sectors.begin(), sectors.end()};
}

namespace {
// The layout's JSON object, or the problem that the text is none.
std::optional<QJsonObject> ReadJsonObject(std::string_view text, std::vector<FileProblem>& problems) {
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
    if (error.error != QJsonParseError::NoError) {
        const TextPosition at = PositionAt(text, static_cast<size_t>(error.offset));
        problems.push_back({at.line, error.errorString(), at.column});
        return std::nullopt;
    }
    if (!document.isObject()) {
        problems.push_back({1, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "a layout is a JSON object"))});
        return std::nullopt;
    }
    return document.object();
}

// The line where each field stands, by its index in "fields"; a member given twice, which a JSON
// reader would quietly take one of, is a problem.
std::map<size_t, int> FieldLines(std::string_view text, std::vector<FileProblem>& problems) {
    std::map<size_t, int> fieldLines;
    std::set<std::pair<size_t, std::string>> seen;
    // The members come in the order of the text: each line is counted on from the member before.
    size_t counted = 0;
    int line = 1;
    for (const card::JsonMember& member : card::MembersOf(text)) {
        line += static_cast<int>(std::count(text.begin() + static_cast<long>(counted),
                                            text.begin() + static_cast<long>(member.offset), '\n'));
        counted = member.offset;
        if (!seen.insert({member.object, member.name}).second)
            problems.push_back(
                {line, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "\"%1\" is given twice"), Printable(member.name))});
        if (member.path.size() == 2 && member.path[0] == "fields" && member.path[1].starts_with('['))
            fieldLines.try_emplace(std::stoul(member.path[1].substr(1)), line);
    }
    return fieldLines;
}

// Whether the object is a layout of the version this program reads.
bool IsLayoutOfThisVersion(const QJsonObject& root, std::vector<FileProblem>& problems) {
    const QJsonValue version = root.value("cardrw_layout");
    if (version.isUndefined()) {
        problems.push_back(
            {1, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "not a cardrw layout: \"cardrw_layout\": %1 is missing"),
                               kVersion)});
        return false;
    }
    if (!version.isDouble() || version.toDouble() != kVersion) {
        problems.push_back(
            {1, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "layout version %1: this cardrw reads version %2"),
                               JsonText(version), kVersion)});
        return false;
    }
    return true;
}

// The members beside the fields: which column holds the record, and the byte no field names.
void ReadTopMembers(const QJsonObject& root, Layout& layout, std::vector<FileProblem>& problems) {
    for (auto it = root.begin(); it != root.end(); ++it)
        if (!kTopMembers.contains(it.key().toStdString()))
            problems.push_back({1, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "unknown member %1 (a layout takes %2)"),
                                                  Quoted(it.key().toStdString()), Names(kTopMembers))});
    if (root.contains("record")) {
        const QJsonValue record = root.value("record");
        layout.recordColumn = record.toString().toStdString();
        if (!record.isString() || record.toString().trimmed().isEmpty() || ControlCharacter(layout.recordColumn))
            problems.push_back(
                {1, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "\"record\" must name the column that "
                                                               "holds each card's record, in one line"))});
    }
    if (root.contains("fill")) {
        const auto fill = ParseHexBytes(root.value("fill").toString().toStdString(), 1);
        if (!root.value("fill").isString() || !fill)
            problems.push_back({1, TranslatedText(QT_TRANSLATE_NOOP(
                                       "cardrw", "\"fill\" must be one byte in hexadecimal, such as \"00\""))});
        layout.fill = fill ? fill->front() : 0;
    }
}

// Every field that reads without a problem; false when there are more than a card could hold,
// which are not read at all.
bool ReadFields(const QJsonObject& root, const std::map<size_t, int>& fieldLines, Layout& layout,
                std::vector<FileProblem>& problems) {
    const QJsonArray fields = root.value("fields").toArray();
    if (!root.value("fields").isArray() || fields.isEmpty())
        problems.push_back(
            {1, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "\"fields\" must be a list of at least one field"))});
    // No more fields fit on a card: one byte each, 48 bytes in each of 15 sectors.
    constexpr qsizetype kMostFields = 15 * kSectorBytes;
    if (fields.size() > kMostFields) {
        problems.push_back({1, TranslatedText(QT_TRANSLATE_NOOP("cardrw", "%1 fields: no more than %2 fit on a card"),
                                              fields.size(), kMostFields)});
        return false;
    }
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const auto line = fieldLines.find(static_cast<size_t>(i));
        if (auto field = ReadField(fields.at(i), line == fieldLines.end() ? 1 : line->second, problems))
            layout.fields.push_back(std::move(*field));
    }
    return true;
}
} // namespace

LayoutFile ParseLayout(std::string_view text) {
    LayoutFile file;
    auto& problems = file.problems;
    const std::optional<QJsonObject> root = ReadJsonObject(text, problems);
    if (!root)
        return file;
    const std::map<size_t, int> fieldLines = FieldLines(text, problems);
    if (!IsLayoutOfThisVersion(*root, problems))
        return file;
    Layout layout;
    ReadTopMembers(*root, layout, problems);
    if (!ReadFields(*root, fieldLines, layout, problems))
        return file;
    CheckOverlaps(layout.fields, problems);
    if (problems.empty())
        file.layout = std::move(layout);
    return file;
}

LayoutFile LoadLayout(const std::string& path) {
    const auto text = card::ReadSmallFile(path, card::kMaxCardFileBytes);
    if (!text) {
        LayoutFile file;
        file.problems.push_back({0, QString::fromStdString(text.error())});
        return file;
    }
    return ParseLayout(std::string_view(text->constData(), static_cast<size_t>(text->size())));
}

std::vector<QString> UnnamedBytes(const Layout& layout, int sector) {
    std::array<bool, kSectorBytes> named{};
    for (const LayoutField& field : layout.fields)
        if (field.sector == sector)
            std::fill_n(named.begin() + field.Start(), field.length, true);
    std::vector<QString> runs;
    for (int at = 0; at < kSectorBytes;) {
        if (named[static_cast<size_t>(at)]) {
            ++at;
            continue;
        }
        // A run stops at a block's end, so that each run names one block.
        int end = at;
        while (end < kSectorBytes && !named[static_cast<size_t>(end)] && (end == at || end % 16 != 0))
            ++end;
        runs.push_back(BytesText(at, end - at));
        at = end;
    }
    return runs;
}

} // namespace cardrw::issuance
