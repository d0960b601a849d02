// The rules of moving and deleting entries in the settings dialog's list, on a plain model of
// texts: nothing moves past either end or past an empty entry, and nothing happens without a
// selection.
#include "playlist/listops.h"

#include <QStringListModel>
#include <QtTest>

// Each row of operation_data() feeds one run of operation(), which changes a fresh model and then
// compares both the texts left and the selection returned, where -1 stands for none. textAt()
// checks reading an entry apart from the table.
class TestListOps : public QObject
{
    Q_OBJECT
private slots:
    void operation_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("selectedAfter");
        const QStringList abc{"a", "b", "c"};
        // The selection follows the moved entry: b goes from row 1 to row 0, so 1 becomes 0.
        QTest::newRow("up") << abc << "up" << 1 << QStringList{"b", "a", "c"} << 0;
        QTest::newRow("up at the top") << abc << "up" << 0 << abc << 0;
        QTest::newRow("down") << abc << "down" << 1 << QStringList{"a", "c", "b"} << 2;
        QTest::newRow("down at the bottom") << abc << "down" << 2 << abc << 2;
        // The neighbour at row 1 is empty, so c stays at row 2 and remains selected.
        QTest::newRow("up past an empty entry")
            << QStringList{"a", "", "c"} << "up" << 2 << QStringList{"a", "", "c"} << 2;
        QTest::newRow("down past an empty entry")
            << QStringList{"a", "", "c"} << "down" << 0 << QStringList{"a", "", "c"} << 0;
        // It is the neighbour's text that blocks a move, not the entry's own: the empty entry
        // swaps with c and ends at row 2.
        QTest::newRow("an empty entry moves")
            << QStringList{"a", "", "c"} << "down" << 1 << QStringList{"a", "c", ""} << 2;
        QTest::newRow("up, nothing selected") << abc << "up" << -1 << abc << -1;
        QTest::newRow("down, nothing selected") << abc << "down" << -1 << abc << -1;
        // A delete leaves nothing selected: -1 comes back even though c now stands at row 1.
        QTest::newRow("delete") << abc << "delete" << 1 << QStringList{"a", "c"} << -1;
        QTest::newRow("delete the last one")
            << QStringList{"a"} << "delete" << 0 << QStringList{} << -1;
        QTest::newRow("delete, nothing selected") << abc << "delete" << -1 << abc << -1;
        // Row 3 is one past the last entry: the list stays whole and the index comes back as
        // given, not as -1.
        QTest::newRow("delete past the end") << abc << "delete" << 3 << abc << 3;
    }
    void operation()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, operation);
        QFETCH(int, selected);
        QFETCH(QStringList, after);
        QFETCH(int, selectedAfter);
        QStringListModel list(before);
        int result = selected;
        if (operation == QLatin1String("up"))
            result = listops::moveUp(list, selected);
        else if (operation == QLatin1String("down"))
            result = listops::moveDown(list, selected);
        else
            result = listops::remove(list, selected);
        QCOMPARE(list.stringList(), after);
        QCOMPARE(result, selectedAfter);
    }

    void textAt()
    {
        QStringListModel list({"a", "b"});
        QCOMPARE(listops::textAt(list, 1), QStringLiteral("b"));
        // One row before the first entry and one past the last both give an empty text.
        QCOMPARE(listops::textAt(list, -1), QString());
        QCOMPARE(listops::textAt(list, 2), QString());
    }
};

QTEST_GUILESS_MAIN(TestListOps)
#include "tst_listops.moc"
