#pragma once

#include "reader/failure.h"
#include "reader/outcome.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <vector>

namespace cardrw::cli {

void PrintLine(FILE* stream, const QString& text);
// Prints the object on one line of stdout, as every command prints its JSON.
void PrintJson(const QJsonObject& object);
// Block or sector numbers as a JSON array.
QJsonArray JsonNumbers(const std::vector<size_t>& numbers);

// Prints replies and failures, as text or as one JSON object per line.
struct Output {
    bool json = false;
    void Reply(const ReplyOutcome& outcome) const;
    // `status` is the exit status JSON gives: the outcome's own, or the program's as it ends.
    void Error(const Failure& failure, int status) const;
    void Error(const Failure& failure) const;
    // A failure of one card of several: the card is named.
    void CardError(const Uid& card, const Failure& failure) const;
};

} // namespace cardrw::cli
