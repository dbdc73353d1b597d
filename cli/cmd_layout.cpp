#include "cli/command.h"
#include "cli/exit_status.h"
#include "cli/issuance_arguments.h"
#include "cli/text.h"
#include "issuance/layout.h"

#include <QJsonArray>

namespace cardrw::cli {

using namespace cardrw::issuance;

namespace {
struct PreviewOptions {
    std::string layout;
    std::string from;
    std::string record;
    bool recordGiven = false;
};

QString Hex(const uint8_t* bytes, size_t count) {
    return QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(count)).toHex(' ').toUpper();
}

QString Place(const LayoutField& field) {
    return BytesText(field.Start(), field.length);
}

const IssuanceRow& RowToShow(const IssuanceFile& file, const PreviewOptions& o, const QString& from) {
    if (!o.recordGiven)
        return file.rows.front();
    const QString record = Text(o.record);
    for (const IssuanceRow& row : file.rows)
        if (row.record == record)
            return row;
    throw Failure{Outcome::BadArgument, "--record: '" + record + "' is not a record of " + from};
}

// The cell a field took in the row, for the reader of the preview; constants have none.
QString CellOf(const LayoutField& field, const std::map<std::string, std::string>& cells) {
    const auto it = cells.find(field.column);
    return it == cells.end() ? QString() : Text(it->second);
}

int RunPreview(const PreviewOptions& o, bool json) {
    const Layout layout = LoadLayoutArgument(o.layout);
    // The files are named in what is printed; the layout's words are UTF-8 from its file.
    const QString layoutName = Text(o.layout), from = Text(o.from), recordColumn = Text(layout.recordColumn);
    const IssuanceRow* row = nullptr;
    IssuanceFile file;
    std::map<std::string, std::string> cells;
    if (!o.from.empty()) {
        file = LoadIssuanceArgument(o.from, &layout, "");
        row = &RowToShow(file, o, from);
        cells = CellsOfRow(o.from, row->line);
    } else if (o.recordGiven) {
        throw Failure{Outcome::BadArgument, "--record: give the list it is in with --from"};
    }

    QJsonArray sectors;
    if (!json) {
        PrintLine(stdout, layoutName + ": record column '" + recordColumn + "', fill " + Hex(&layout.fill, 1));
        if (row)
            PrintLine(stdout, "record " + row->record + " (" + from + " line " + QString::number(row->line) + ")");
    }
    for (const int sector : layout.Sectors()) {
        QJsonArray fields;
        QStringList lines;
        const SectorData* data = row ? &row->sectors.at(sector) : nullptr;
        if (data)
            for (int block = 0; block < 3; ++block)
                lines << QString("  block %1  %2").arg(block).arg(Hex(data->data() + block * 16, 16));
        for (const LayoutField& field : layout.fields) {
            if (field.sector != sector)
                continue;
            const QString bytes = data ? Hex(data->data() + field.Start(), static_cast<size_t>(field.length)) : "";
            QString hex = bytes;
            const QString cell = field.type == FieldType::Constant ? QString() : CellOf(field, cells);
            const QString name = Text(field.name), column = Text(field.column);
            QJsonObject entry{{"name", name}, {"place", Place(field)}, {"type", FieldTypeText(field)}};
            if (field.type != FieldType::Constant)
                entry["column"] = column;
            if (data) {
                entry["bytes"] = hex.remove(' ');
                if (field.type != FieldType::Constant)
                    entry["cell"] = cell;
            }
            fields.append(entry);
            QString line = QString("  %1: %2, %3").arg(name, Place(field), FieldTypeText(field));
            if (field.type != FieldType::Constant)
                line += ", column '" + column + "'";
            if (data)
                line += (field.type == FieldType::Constant ? QString() : " = '" + cell + "'") + "  " + bytes;
            lines << line;
        }
        QJsonArray fill;
        for (const QString& run : UnnamedBytes(layout, sector)) {
            fill.append(run);
            lines << "  " + run + ": no field, written as the fill " + Hex(&layout.fill, 1);
        }
        QJsonObject entry{{"sector", sector}, {"fields", fields}, {"fill", fill}};
        if (data)
            entry["data"] = Hex(data->data(), data->size()).remove(' ');
        sectors.append(entry);
        if (!json)
            PrintLine(stdout, "sector " + QString::number(sector) + "\n" + lines.join('\n'));
    }
    if (json) {
        QJsonObject object{{"exit", kExitOk},
                           {"layout", layoutName},
                           {"record_column", recordColumn},
                           {"fill", Hex(&layout.fill, 1)},
                           {"sectors", sectors}};
        if (row) {
            object["record"] = row->record;
            object["line"] = row->line;
            object["records"] = static_cast<int>(file.rows.size());
        }
        PrintJson(object);
    }
    return kExitOk;
}
} // namespace

CommandRun DeclareLayout(CLI::App& command) {
    command.require_subcommand(1, 1);
    CLI::App* preview = command.add_subcommand(
        "preview", "Shows where each field of a layout goes, and with --from one record's sector images.");
    auto o = std::make_shared<PreviewOptions>();
    preview->add_option("LAYOUT", o->layout, "The layout file (JSON).")->required()->type_name("LAYOUT.json");
    preview->add_option("--from", o->from, "The list of records (CSV); every row is checked against the layout.")
        ->type_name("FILE.csv");
    CLI::Option* record = preview->add_option("--record", o->record, "The record to show (default: the list's first).")
                              ->type_name("RECORD");
    preview->footer(
        "Prints each sector the layout writes: its fields with their place (block, bytes), encoding and column, and "
        "the bytes no field names, which are written as the layout's fill. With --from, the whole list is checked as "
        "'issue --layout' checks it (every problem listed with its line and column, exit 2) and the record's three "
        "blocks are printed in hexadecimal, with each field's cell and bytes. No reader is needed. The layout file "
        "is described in cardrw-cli(1), LAYOUT FILES.");
    return [o, record](CommandContext& context) {
        o->recordGiven = record->count() > 0;
        return RunPreview(*o, context.global.json);
    };
}

} // namespace cardrw::cli
