// A drag source for the end-to-end tests: a small window that, when the mouse is pressed in
// it, starts a real drag carrying the files named on its command line as text/uri-list, the
// way a file manager does. It prints the action the target chose when the drag ends.
// With --copy first it instead puts them on the clipboard, as a file manager's Copy does, says
// "copied" and keeps them there until it is ended.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class DragSource : public QWidget
{
public:
    explicit DragSource(const QList<QUrl> &urls) : m_urls(urls)
    {
        setWindowTitle(QStringLiteral("dragsource"));
        resize(120, 80);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), QColor(40, 120, 200));
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto *data = new QMimeData;
        data->setUrls(m_urls);
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        std::printf("%s\n", action == Qt::CopyAction   ? "copy"
                            : action == Qt::MoveAction ? "move"
                            : action == Qt::LinkAction ? "link"
                                                       : "ignore");
        std::fflush(stdout);
        // The target fetches the file list only after the drop, from this process: it stays
        // a while longer to hand it over.
        QTimer::singleShot(5000, qApp, &QApplication::quit);
    }

private:
    QList<QUrl> m_urls;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments().mid(1);
    const bool copy = !args.isEmpty() && args.first() == QLatin1String("--copy");
    if (copy)
        args.removeFirst();
    QList<QUrl> urls;
    for (const QString &arg : args)
        urls << QUrl::fromLocalFile(QFileInfo(arg).absoluteFilePath());
    if (copy) {
        auto *data = new QMimeData;
        data->setUrls(urls);
        QApplication::clipboard()->setMimeData(data);
        std::printf("copied\n");
        std::fflush(stdout);
        return QApplication::exec();
    }
    DragSource source(urls);
    source.move(0, 0);
    source.show();
    return QApplication::exec();
}
