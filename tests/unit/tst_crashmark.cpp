// Where the start-up resumes after a run that ended abnormally on a marked item.
#include "controller/crashmark.h"

#include <QtTest>

class TestCrashMark : public QObject
{
    Q_OBJECT
private slots:
    void resumeAfter_data()
    {
        QTest::addColumn<int>("marked"); // -1: no mark
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("resume"); // -1: resume as stored
        QTest::newRow("no mark") << -1 << 1 << 3 << -1;
        QTest::newRow("the stored item") << 1 << 1 << 3 << 2;
        QTest::newRow("the last item: round to the first") << 2 << 2 << 3 << 0;
        QTest::newRow("moved on, not yet stored") << 2 << 1 << 3 << 0;
        QTest::newRow("moved on round the end") << 0 << 2 << 3 << 1;
        QTest::newRow("an index beyond the list stored") << 0 << 40000 << 3 << 1;
        QTest::newRow("another item") << 0 << 1 << 3 << -1;
        QTest::newRow("beyond a shortened list") << 5 << 5 << 3 << -1;
        QTest::newRow("empty list") << 0 << 0 << 0 << -1;
        QTest::newRow("one entry: nothing else to play") << 0 << 0 << 1 << 0;
    }
    void resumeAfter()
    {
        QFETCH(int, marked);
        QFETCH(int, stored);
        QFETCH(int, count);
        QFETCH(int, resume);
        const auto result = crashmark::resumeAfter(
            marked < 0 ? std::nullopt : std::optional<int>(marked), stored, count);
        QCOMPARE(result.value_or(-1), resume);
    }
};

QTEST_MAIN(TestCrashMark)
#include "tst_crashmark.moc"
