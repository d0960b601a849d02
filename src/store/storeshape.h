// What a settings store file holds, looked at without trusting its shape: whether its table is
// the one the program writes, and the rows that can still be read from whatever it is.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct sqlite3;

namespace storeshape {

struct Row
{
    QString application;
    QString section;
    QString key;
    QString value;
};

enum class Shape {
    Expected, // the table with its four columns, its primary key and no triggers
    Other,    // anything else under the table's name; *why says what
    Unknown,  // the file could not be looked into (locked, an I/O error)
};

Shape shapeOf(sqlite3 *db, QByteArray *why);

// Every row of a table with the expected column names; from any other table or view of that
// name, the program's own keys where a row names them in order (application, section, key,
// then the value) or begins with the key (a table of names and values), so that renamed
// columns still give up their values. Later rows win.
QList<Row> rowsOf(sqlite3 *db);

} // namespace storeshape
