// The pictures at twice the density: each one drawn from its source at twice its size, and
// picked on a screen of two device pixels to the pixel while keeping its size in
// device-independent pixels, so that nothing of the layout in twips moves.
#include "app/program.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QtTest>

class TestPictures : public QObject
{
    Q_OBJECT
private slots:
    void twins_data()
    {
        QTest::addColumn<QString>("name");
        // The small icon is drawn square by square on its 16-pixel grid, so twice its size
        // it is rightly the same as scaled up.
        QTest::addColumn<bool>("onPixelGrid");
        program::picture(QStringLiteral("bezel.png")); // registers the pictures
        const QStringList names = QDir(QStringLiteral(":/pictures")).entryList();
        QVERIFY(names.size() >= 20);
        for (const QString &name : names) {
            if (!name.contains(QLatin1String("@2x")))
                QTest::newRow(qPrintable(name)) << name << (name == QLatin1String("icon16.png"));
        }
    }
    void twins()
    {
        QFETCH(QString, name);
        QFETCH(bool, onPixelGrid);
        const QImage once(QStringLiteral(":/pictures/") + name);
        QString sharpName = name;
        sharpName.insert(sharpName.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
        const QImage twice(QStringLiteral(":/pictures/") + sharpName);
        QVERIFY2(!twice.isNull(), qPrintable(sharpName));
        QCOMPARE(twice.size(), once.size() * 2);
        // Drawn afresh, not the small one scaled up: scaled up, every 2 x 2 block of the
        // large one would be one colour.
        if (!onPixelGrid)
            QVERIFY(twice
                    != QImage(once)
                           .scaled(twice.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                           .convertToFormat(twice.format()));
    }

    void pickedForTheScreen()
    {
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        const QPixmap off = program::picture(QStringLiteral("switch_off.png"));
        QCOMPARE(off.devicePixelRatio(), 2.0);
        QCOMPARE(off.size(), QSize(76, 274));
        QCOMPARE(off.deviceIndependentSize(), QSizeF(38, 137));
        QCOMPARE(off.toImage().convertToFormat(QImage::Format_RGB32),
                 QImage(QStringLiteral(":/pictures/switch_off@2x.png"))
                     .convertToFormat(QImage::Format_RGB32));
        const QIcon icon = program::icon();
        QCOMPARE(icon.pixmap(QSize(32, 32)).size(), QSize(64, 64));
    }
};

int main(int argc, char *argv[])
{
    // A screen of two device pixels to the pixel, as QT_SCALE_FACTOR=2 or 192 dpi give.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestPictures test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pictures.moc"
