#pragma once

#include <QSqlDatabase>

#include <string>

namespace cardrw::issuance {

// BEGIN IMMEDIATE: takes the journal's write lock at once (waiting out the busy time-out), so what
// is read inside cannot be changed by another process before the commit. Rolled back unless
// committed. Failures throw JournalError; a lock held too long by another process says so.
class WriteTransaction {
public:
    WriteTransaction(QSqlDatabase db, std::string what);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    void Commit();

private:
    void Run(const char* statement);

    QSqlDatabase db_;
    std::string what_;
    bool open_ = false;
};

} // namespace cardrw::issuance
