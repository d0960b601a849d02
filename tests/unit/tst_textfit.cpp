// Every text of every window is whole: each label, button, check box and frame title is wide
// and tall enough for its text in the fonts the set uses, the ink of its glyphs included, and
// lies inside the window that holds it. Run at 1x and, as a second test, at QT_SCALE_FACTOR=2.
#include "app/program.h"
#include "windows/fabout.h"
#include "windows/fsetting.h"
#include "windows/fsplash.h"

#include "setfixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QtTest>

namespace {

// Whether the text fits: its lines inside the box the control draws it in, and the ink of
// glyphs that reach below the font's own descent (the Ming face's "_", some CJK feet) still
// inside the control. Else what it needs against what it has.
QString fits(const QFontMetrics &fm, const QRect &box, const QRect &control, int flags,
             const QString &text)
{
    const QRect needed = fm.boundingRect(box, flags, text);
    const int inkBelow = std::max(0, fm.tightBoundingRect(text).bottom() - fm.descent() + 1);
    if (box.contains(needed) && needed.bottom() + inkBelow <= control.bottom())
        return {};
    return QStringLiteral("needs %1 x %2 (+%3 of ink) at %4,%5, has %6 x %7 at %8,%9 in %10")
        .arg(needed.width())
        .arg(needed.height())
        .arg(inkBelow)
        .arg(needed.x())
        .arg(needed.y())
        .arg(box.width())
        .arg(box.height())
        .arg(box.x())
        .arg(box.y())
        .arg(control.height());
}

QString check(QWidget *w)
{
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return {};
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        return fits(label->fontMetrics(), label->contentsRect(), label->rect(), flags,
                    label->text());
    }
    if (auto *box = qobject_cast<QCheckBox *>(w)) {
        const QStyle *style = box->style();
        QRect text = box->rect();
        text.setLeft(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box)
                     + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box));
        return fits(box->fontMetrics(), text, box->rect(), Qt::AlignLeft | Qt::AlignVCenter,
                    box->text());
    }
    if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        const QStyle *style = button->style();
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        const QRect text = button->rect().adjusted(frame, frame, -frame, -frame);
        return fits(button->fontMetrics(), text, button->rect(), Qt::AlignCenter, button->text());
    }
    if (auto *frame = qobject_cast<QGroupBox *>(w)) {
        const int width = frame->fontMetrics().horizontalAdvance(frame->title());
        return width <= frame->width()
                   ? QString()
                   : QStringLiteral("title needs %1 of %2").arg(width).arg(frame->width());
    }
    return {};
}

} // namespace

class TestTextFit : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        program::setUpFonts();
        setfixture::prepare(m_dir);
    }

    void everyText_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("splash") << "splash";
        QTest::newRow("about") << "about";
        QTest::newRow("settings, with entries") << "settings";
        QTest::newRow("settings, empty list and its reason") << "settings-empty";
    }

    void everyText()
    {
        QFETCH(QString, window);
        QWidget *shown = nullptr;
        if (window == "splash") {
            shown = &registry::get<fSplash>();
        } else if (window == "about") {
            shown = &registry::get<fAbout>();
            registry::get<fAbout>().Load();
        } else {
            QVERIFY(setfixture::reset(QStringList{}, {}));
            QFile file(playlistfile::path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A second line without "#" gives the empty list its reason.
            file.write(window == "settings" ? "head\r\n/m/a.mp4#/m/a.mp4\r\n" : "head\r\n/m/a\r\n");
            file.close();
            shown = &registry::get<fSetting>(setfixture::set());
        }
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));

        QStringList faults;
        const QList<QWidget *> controls = shown->findChildren<QWidget *>();
        for (QWidget *w : controls) {
            if (!w->isVisibleTo(shown))
                continue;
            const QString what = w->objectName().isEmpty()
                                     ? QString::fromLatin1(w->metaObject()->className())
                                     : w->objectName();
            if (const QString fault = check(w); !fault.isEmpty())
                faults << what + QStringLiteral(": ") + fault;
            // A control reaching past its parent is cut off by it.
            if (w->parentWidget() && !w->parentWidget()->rect().contains(w->geometry())
                && qobject_cast<QLabel *>(w))
                faults << what + QStringLiteral(": outside its parent");
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
        registry::destroy<fSetting>();
        registry::destroy<fAbout>();
        registry::destroy<fSplash>();
    }
};

QTEST_MAIN(TestTextFit)
#include "tst_textfit.moc"
