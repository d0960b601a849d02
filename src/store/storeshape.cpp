// The settings table as the program made it is the interface other tools read; a table that
// someone altered (a column more, a trigger, no primary key, a view) would make every write
// fail, so it is found at opening and set aside, keeping what it still holds.
#include "store/storeshape.h"

#include "store/storekeys.h"

#include <QSet>
#include <sqlite3.h>

namespace storeshape {

namespace {

constexpr char table[] = "settings";

// One statement, its parameters bound, freed on every way out.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql)
    {
        // A failed prepare leaves the statement null, which sqlite3_finalize() accepts, and its
        // error code is what step() then returns.
        m_rc = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool ok() const { return m_rc == SQLITE_OK; }
    void bind(int index, const char *text)
    {
        // SQLITE_STATIC makes SQLite keep the pointer without copying, so the text must outlive
        // the statement.
        sqlite3_bind_text(m_statement, index, text, -1, SQLITE_STATIC);
    }
    int step() { return m_rc == SQLITE_OK ? sqlite3_step(m_statement) : m_rc; }
    int columns() const { return sqlite3_column_count(m_statement); }
    QString text(int column) const
    {
        // The text is fetched before its length: fetching may convert the value to UTF-8, and the
        // byte count must be that of the converted text.
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column));
    }
    bool isNull(int column) const
    {
        return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
    }

private:
    sqlite3_stmt *m_statement = nullptr;
    int m_rc = SQLITE_ERROR;
};

} // namespace

// Checks kind, columns, key and triggers in turn, stopping at the first mismatch. *why is written
// only with Shape::Other.
Shape shapeOf(sqlite3 *db, QByteArray *why)
{
    Statement kind(db, "SELECT type FROM sqlite_schema WHERE name=?1 COLLATE NOCASE");
    kind.bind(1, table);
    const int rc = kind.step();
    if (rc == SQLITE_DONE)
        return Shape::Expected; // no table yet: the program makes it
    if (rc != SQLITE_ROW)
        return Shape::Unknown;
    if (kind.text(0) != QLatin1String("table")) {
        *why = "its settings table is a " + kind.text(0).toUtf8();
        return Shape::Other;
    }

    Statement info(db, "SELECT name, pk FROM pragma_table_info(?1)");
    info.bind(1, table);
    QSet<QString> columns;
    QSet<QString> key;
    int step;
    while ((step = info.step()) == SQLITE_ROW) {
        const QString column = info.text(0).toLower(); // SQLite's names know no case
        columns.insert(column);
        // pk is 0 outside the primary key, else the column's place in it counted from 1. That
        // place is not kept, so the key's column order does not matter.
        if (info.text(1) != QLatin1String("0"))
            key.insert(column);
    }
    // A listing cut short by an error would look like a table lacking columns, so it must end in
    // SQLITE_DONE before the sets are compared.
    if (step != SQLITE_DONE)
        return Shape::Unknown;
    const QSet<QString> expectedKey{QStringLiteral("application"), QStringLiteral("section"),
                                    QStringLiteral("key")};
    if (columns != QSet<QString>(expectedKey).unite({QStringLiteral("value")})) {
        *why = "its settings table has other columns";
        return Shape::Other;
    }
    if (key != expectedKey) {
        *why = "its settings table lacks its primary key";
        return Shape::Other;
    }

    Statement triggers(
        db,
        "SELECT count(*) FROM sqlite_schema WHERE type='trigger' AND tbl_name=?1 COLLATE NOCASE");
    triggers.bind(1, table);
    if (triggers.step() != SQLITE_ROW)
        return Shape::Unknown;
    if (triggers.text(0) != QLatin1String("0")) {
        *why = "its settings table has triggers";
        return Shape::Other;
    }
    return Shape::Expected;
}

QList<Row> rowsOf(sqlite3 *db)
{
    QList<Row> rows;
    {
        Statement named(db, "SELECT application, section, key, value FROM settings");
        // Preparing succeeds only if all four names resolve. From then on the rows read are the
        // answer, even if a later step fails; the search below is not tried.
        if (named.ok()) {
            while (named.step() == SQLITE_ROW) {
                // A NULL value is skipped, since text() would turn it into an empty string that
                // looks stored.
                if (!named.isNull(3))
                    rows.append({named.text(0), named.text(1), named.text(2), named.text(3)});
            }
            return rows;
        }
    }
    const QStringList keys{storekeys::lastIndex, storekeys::lastPos, storekeys::autoPlay};
    Statement any(db, "SELECT * FROM settings");
    // If this statement cannot be prepared either, step() returns the error and the list stays
    // empty.
    while (any.step() == SQLITE_ROW) {
        const QString wanted[] = {storekeys::application, storekeys::section};
        int found = 0;
        // Stops one short of the last column, because a key needs a value after it. The row (7,
        // Quillmere, kadrix.exe, LastPos, 42) raises found to 1 and 2 at columns 1 and 2, then
        // gives LastPos = 42 from columns 3 and 4. The row (LastPos, 42) matches at column 0.
        for (int column = 0; column + 1 < any.columns(); ++column) {
            const QString text = any.text(column);
            if ((column == 0 || found == 2) && keys.contains(text)) {
                if (!any.isNull(column + 1))
                    rows.append(
                        {storekeys::application, storekeys::section, text, any.text(column + 1)});
                break;
            }
            if (found < 2 && text == wanted[found])
                ++found;
        }
    }
    return rows;
}

} // namespace storeshape
