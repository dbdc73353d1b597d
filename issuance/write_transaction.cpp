#include "issuance/write_transaction.h"

#include "card/translated.h"
#include "issuance/journal.h"
#include "issuance/journal_schema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace cardrw::issuance {

WriteTransaction::WriteTransaction(QSqlDatabase db, std::string what) : db_(std::move(db)), what_(std::move(what)) {
    Run("BEGIN IMMEDIATE");
    open_ = true;
}

WriteTransaction::~WriteTransaction() {
    if (open_)
        QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
}

void WriteTransaction::Commit() {
    Run("COMMIT");
    // Reached only when COMMIT succeeded; if Run throws, open_ stays true and the destructor still
    // rolls back.
    open_ = false;
}

void WriteTransaction::Run(const char* statement) {
    QSqlQuery query(db_);
    if (query.exec(QString::fromLatin1(statement)))
        return;
    const QString why = IsBusy(query.lastError()) ? card::TranslatedText(kJournalBusy) : query.lastError().text();
    throw JournalError(card::Translated(QT_TRANSLATE_NOOP("cardrw", "%1: %2"), what_, why));
}

} // namespace cardrw::issuance
