#pragma once

// An attempt as the journal's tests begin one: of the job "job", at a record, on a card told by the
// last byte of its UID.

#include "issuance/journal.h"

#include <QString>

#include <cstdint>

inline cardrw::issuance::AttemptStart JobAttempt(const QString& record, uint8_t card) {
    return {"job", record, {0x10, 0, 0, card}, 1, "abc", "/dev/test"};
}
