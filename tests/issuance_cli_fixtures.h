#pragma once

// Files for driving `cardrw-cli issue` and `journal`: issuance CSV files, the simulator's saved
// cards, and the journal as the test reads it back.

#include "issuance/journal.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

inline void WriteText(const QString& path, const std::string& text) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text.data(), static_cast<qint64>(text.size()));
}

inline std::string ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// Record "R001" and the row's 48 bytes, different for every row.
inline std::string RecordName(int row) {
    char name[16];
    std::snprintf(name, sizeof name, "R%03d", row);
    return name;
}

inline std::vector<uint8_t> RowData(int row) {
    std::vector<uint8_t> data(48);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(row * 7 + i);
    return data;
}

inline std::string HexOf(const std::vector<uint8_t>& bytes) {
    std::string text;
    char digits[3];
    for (uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        text += digits;
    }
    return text;
}

// An issuance file of `rows` rows, R001 onwards.
inline std::string IssuanceCsv(int rows) {
    std::string text = "record,data\n";
    for (int row = 1; row <= rows; ++row)
        text += RecordName(row) + "," + HexOf(RowData(row)) + "\n";
    return text;
}

// "A0000001": a UID the simulator takes, different for every index.
inline QString CardUid(int index) {
    return QStringLiteral("A%1").arg(index, 7, 10, QLatin1Char('0'));
}

// The 48 data bytes of a sector as the simulator saved the card (empty when it never saved it).
inline std::vector<uint8_t> SavedSector(const QString& folder, const QString& uid, int sector) {
    const std::string image = ReadText(folder + "/" + uid + ".bin");
    if (image.size() != 1024)
        return {};
    const auto begin = image.begin() + sector * 64;
    return {begin, begin + 48};
}

// The results of the job's attempts, oldest first: "R001 A0000001 issued".
inline std::vector<std::string> JournalLines(const QString& path, const QString& job) {
    cardrw::issuance::Journal journal(path.toStdString(), cardrw::issuance::Journal::Access::Read);
    std::vector<std::string> lines;
    for (const auto& a : journal.Attempts(job))
        lines.push_back(
            (a.record + " " + a.uid + " " + QString::fromLatin1(cardrw::issuance::ResultName(a.result))).toStdString());
    return lines;
}

// Short presence times and a short quiet time keep a run of many cards quick.
inline const QStringList kFastIssue = {"--timeout", "5", "--wait", "1000"};

// A test's own folder, with the simulator's card folder in it.
class IssuanceFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QDir().mkpath(Cards());
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString Cards() const { return dir_.filePath("cards"); }
    QTemporaryDir dir_;
};
