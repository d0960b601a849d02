// Number texts as the store holds them, under the C locale and under one with a decimal comma.
#include "store/numbertext.h"

#include <QLocale>
#include <QtTest>

// The default locale is the state these tests share: a test sets it for its row, the conversions
// are expected to follow it, and cleanup() puts it back. The tables cover writing and reading
// doubles, refusing texts that are not finite numbers, and rounding into 16 bits.
class TestNumberText : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each row as well as after each test, also when a check failed, so a
    // de_DE row cannot change how the next one reads its point or comma.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void doubleRoundTrip_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("C 12.5") << "C" << 12.5 << "12.5";
        QTest::newRow("de 12,5") << "de_DE" << 12.5 << "12,5";
        // A locale's usual formatting would put separators between the thousands; the stored text
        // must have none, under C as under de_DE.
        QTest::newRow("C large, no grouping") << "C" << 1234567.25 << "1234567.25";
        QTest::newRow("de large, no grouping") << "de_DE" << 1234567.25 << "1234567,25";
        // The sum is 0.30000000000000004 as a double; at 15 significant digits that becomes 0.3.
        QTest::newRow("C 15 digits") << "C" << 0.1 + 0.2 << "0.3";
        QTest::newRow("C zero") << "C" << 0.0 << "0";
        QTest::newRow("zh_TW") << "zh_TW" << 3.75 << "3.75";
    }
    void doubleRoundTrip()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(numbertext::fromDouble(value), text);
        const auto back = numbertext::toDouble(text);
        QVERIFY(back.has_value());
        QCOMPARE(*back, QString::number(value, 'g', 15).toDouble());
    }

    void toDouble_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        QTest::newRow("blanks") << "C"
                                << " 7 " << true << 7.0;
        QTest::newRow("exponent") << "C"
                                  << "1e3" << true << 1000.0;
        QTest::newRow("word") << "C"
                              << "abc" << false << 0.0;
        QTest::newRow("empty") << "C"
                               << "" << false << 0.0;
        QTest::newRow("nan") << "C"
                             << "nan" << false << 0.0;
        QTest::newRow("inf") << "C"
                             << "inf" << false << 0.0;
        // Well formed, but beyond the largest double (about 1.8e308), so it is refused rather than
        // read as infinity.
        QTest::newRow("overflow") << "C"
                                  << "1e400" << false << 0.0;
        QTest::newRow("comma under C") << "C"
                                       << "12,5" << false << 0.0;
        // Under de_DE the point is not the decimal sign, and the text is refused rather than read
        // as 125 with the point taken for grouping.
        QTest::newRow("point under de") << "de_DE"
                                        << "12.5" << false << 0.0;
        QTest::newRow("comma under de") << "de_DE"
                                        << "12,5" << true << 12.5;
    }
    void toDouble()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, value);
        QLocale::setDefault(QLocale(locale));
        const auto result = numbertext::toDouble(text);
        QCOMPARE(result.has_value(), valid);
        // Rows that are refused carry 0 only to fill the column; it is not compared.
        if (valid)
            QCOMPARE(*result, value);
    }

    void toInt16_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("value");
        // A half goes to the even neighbour: 2.5 gives 2 while 3.5 gives 4, so always rounding up
        // or always cutting off would fail one of them.
        QTest::newRow("2.5 to even") << "2.5" << true << 2;
        QTest::newRow("3.5 to even") << "3.5" << true << 4;
        QTest::newRow("-2.5 to even") << "-2.5" << true << -2;
        QTest::newRow("lowest") << "-32768" << true << -32768;
        QTest::newRow("highest") << "32767" << true << 32767;
        QTest::newRow("32767.4 rounds in") << "32767.4" << true << 32767;
        // The range is checked on the rounded number: 32767.5 goes to the even 32768, one too
        // many, while 32767.4 comes down to 32767 and fits.
        QTest::newRow("32767.5 rounds out") << "32767.5" << false << 0;
        QTest::newRow("40000") << "40000" << false << 0;
        QTest::newRow("-40000") << "-40000" << false << 0;
        QTest::newRow("blanks") << " 7 " << true << 7;
        QTest::newRow("exponent") << "1e3" << true << 1000;
        QTest::newRow("word") << "abc" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("huge") << "99999999999" << false << 0;
    }
    void toInt16()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, value);
        const auto result = numbertext::toInt16(text);
        QCOMPARE(result.has_value(), valid);
        if (valid)
            QCOMPARE(int(*result), value);
    }

    void wholeIsPlainDecimal()
    {
        // German formatting would group this as -12.345; whole numbers must come out the same
        // under any locale, so the test picks one where the difference would show.
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        QCOMPARE(numbertext::fromWhole(-12345), QStringLiteral("-12345"));
        QCOMPARE(numbertext::fromWhole(32767), QStringLiteral("32767"));
    }
};

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
